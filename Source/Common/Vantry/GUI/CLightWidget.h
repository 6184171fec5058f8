/*
 * Keeps a widget's place in the tree, its state flags and its event providers together with three
 * helper objects that point back to it: a mouse entry, a keyboard entry and a graphics object for
 * the widget with its subtree. Input comes in through the two entries and goes on to the
 * listeners, which a derived class swaps by overriding the listener getters. Drawing of the
 * subtree goes through the recursive graphics, while the derived class supplies the widget's own
 * graphics. That graphics object belongs to the derived part, so it has to be connected after the
 * base is built and disconnected before the derived part is gone.
 */
#pragma once

// The light widget: a windowless widget with a tree of owned children, drawn with its subtree
// into its parent's graphics and hosted, at the root, by one native widget that routes input
// into the tree through an input manager.

#include <list>
#include <memory>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CKeyEventsManager.h"
#include "Vantry/GUI/IInputManager.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/Graphics/I2DGraphics.h"
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::Graphics {
// A forward declaration is enough for the pointer getter and the unique_ptr member below, but
// deleting the bitmap needs the full type. Code that destroys or resets the pointer therefore has
// to include the real header.
class CDIBBitmap;
}

namespace Vantry::GUI {

class CCursor;

// The base is virtual, so a derived widget that also inherits another interface built virtually on
// ILightWidget still holds a single ILightWidget. The class stays abstract until a derived class
// defines the non-const GetGraphics.
class CLightWidget : public virtual ILightWidget
{
public:
    using ChildHolder = Core::TOwnership<ILightWidget>;
    using ChildList = std::list<ChildHolder*>;

    // The input entry of the widget: keeps the hover and state bookkeeping, then hands every
    // event to the widget's mouse listener.
    class CLightMouseTarget : public IMouseTarget
    {
    public:
        // Only stores the pointer, so a widget can pass itself in while it is still being
        // constructed.
        explicit CLightMouseTarget(CLightWidget* pWidget) : m_pWidget(pWidget) {}

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnLeftClick(const IMouseEvent& event) override;
        void OnLeftDoubleClick(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        void OnRightButtonUp(const IMouseEvent& event) override;
        void OnRightClick(const IMouseEvent& event) override;
        void OnRightDoubleClick(const IMouseEvent& event) override;
        void OnMouseEnter(const IMouseEvent& event) override;
        void OnMouseMove(const IMouseEvent& event) override;
        void OnMouseHover(const IMouseEvent& event) override;
        // Takes the general IEvent, so it does not fit the member pointer type of ButtonDown and
        // Button and needs its own path to the listener.
        void OnMouseLeave(const IEvent& event) override;
        // The bool result also keeps this handler out of ButtonDown and Button, whose member
        // pointers return void.
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        bool IsMouseOver() const { return m_bMouseOver; }
        bool IsFocusOnHover() const { return m_bFocusOnHover; }
        void SetFocusOnHover(bool focusOnHover) { m_bFocusOnHover = focusOnHover; }

    private:
        // The flag is private to this nested class, and an outer class gets no access to the
        // private members of a nested one. The widget can therefore read the hover state through
        // IsMouseOver but cannot change it directly.
        void SetMouseOver(bool mouseOver);
        // The listener's handler comes in as a pointer to an IMouseTarget member. A call through
        // such a pointer is still virtual, so it reaches the listener's override, and one body can
        // serve several events.
        void ButtonDown(void (IMouseTarget::*operation)(const IMouseEvent&), const IMouseEvent& event);
        void Button(void (IMouseTarget::*operation)(const IMouseEvent&), const IMouseEvent& event);

        CLightWidget* m_pWidget;
        bool m_bMouseOver = false;
        bool m_bFocusOnHover = false;
    };

    // The keyboard counterpart of the mouse entry, handed out by GetKeyboardTarget. It is separate
    // from the listener, so a derived class can replace the key handling without replacing the
    // entry.
    class CLightKeyboardTarget : public IKeyboardTarget
    {
    public:
        explicit CLightKeyboardTarget(CLightWidget* pWidget) : m_pWidget(pWidget) {}

        void OnKeyDown(const IKeyEvent& event) override;
        void OnKeyUp(const IKeyEvent& event) override;
        void OnOtherKeyEvent(const IKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;
        void OnFocusIn(const IEvent& event) override;
        void OnFocusOut(const IEvent& event) override;

    private:
        // Of the handlers above, only OnFocusIn and OnFocusOut have this signature; the key
        // handlers take an IKeyEvent instead.
        void Focus(void (IKeyboardTarget::*operation)(const IEvent&), const IEvent& event);

        CLightWidget* m_pWidget;
    };

    // The widget with its subtree: clipping, translation, opacity groups and blend modes
    // through an off-screen bitmap that can be kept while nothing in the subtree changes.
    class CRecursiveGraphics : public virtual Graphics::I2DGraphics
    {
    public:
        explicit CRecursiveGraphics(CLightWidget* pWidget);
        // Declared here and defined where CDIBBitmap is complete, because destroying m_pBitmap has
        // to delete the bitmap.
        ~CRecursiveGraphics() override;
        CRecursiveGraphics(const CRecursiveGraphics&) = delete;
        CRecursiveGraphics& operator=(const CRecursiveGraphics&) = delete;

        // Const for callers, yet it may still create or replace the kept bitmap and change the
        // stale mark, since both are mutable. Two draws of the same object at once would share
        // that state.
        void Draw(Graphics::IDrawSurface& surface) const override;
        bool HitTest(const Core::C2DPoint& point) const override;
        bool SetOpacity(double alpha) override;
        Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const override { return m_RedrawEvent; }
        bool IsTransparent() const override;
        void SetSize(const Core::C2DSize& size) override;
        Core::C2DSize GetSize() const override;
        Core::IEventProvider& GetSizeEvent() const override;

        void OnRedraw(const Core::C2DRectangle& rectangle);
        void SetCaching(bool caching);
        bool IsCaching() const { return m_bCaching; }
        // The kept bitmap, or null.
        const Graphics::CDIBBitmap* GetBitmap() const { return m_pBitmap.get(); }

    private:
        void DrawContent(Graphics::IDrawSurface& surface) const;
        // A group has to be blended as one picture. If two overlapping children were each drawn at
        // opacity 0.5, the background would show through their overlap at 0.5 * 0.5 = 0.25. Drawn
        // opaque into a bitmap that is then blended once at 0.5, it shows through at 0.5
        // everywhere.
        void DrawOffScreen(Graphics::IDrawSurface& surface, double opacity) const;

        CLightWidget* m_pWidget;
        mutable Core::TArgEventProvider<const Core::C2DRectangle&> m_RedrawEvent;
        Core::TArgCommand<CRecursiveGraphics, const Core::C2DRectangle&> m_RedrawCommand;
        bool m_bCaching = false;
        mutable std::unique_ptr<Graphics::CDIBBitmap> m_pBitmap;
        // Starts as true because there is no bitmap yet, so the first drawing cannot take an empty
        // cache for a current one.
        mutable bool m_bStale = true;
    };

    CLightWidget();
    ~CLightWidget() override;
    CLightWidget(const CLightWidget&) = delete;
    CLightWidget& operator=(const CLightWidget&) = delete;

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChangedEvent; }
    void SetEnabled(bool enabled) override;

    // IObject
    NSWindow* GetNativeWindow() const override;
    void SetVisible(bool visible) override;
    // Reports only the widget's own flag. A child whose flag is true still returns true here while
    // its parent is hidden; IsShown is the separate question.
    bool IsVisible() const override { return m_bVisible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() const override { return m_VisibleChangedEvent; }
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    Core::C2DPoint GetPosition() const override { return m_Position; }
    void BringToFront() override;
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() const override { return m_FocusChangedEvent; }
    void SetOpacity(float opacity) override;
    // The opacity is kept as a double, the type DrawOffScreen takes. A float widened to double and
    // cast back is unchanged, so the cast loses nothing of a value that came in as a float.
    float GetOpacity() const override { return static_cast<float>(m_Opacity); }
    Core::IEventProvider& GetOpacityChangedEvent() const override { return m_OpacityChangedEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() const override { return m_InputEvent; }

    // IWidgetBase
    void SetFocusable(bool focusable) override { m_bFocusable = focusable; }
    bool IsFocusable() const override { return m_bFocusable; }
    void SetFocusOnHover(bool focusOnHover) override;
    bool IsFocusOnHover() const override { return m_MouseEntry.IsFocusOnHover(); }
    bool IsMouseOver() const override { return m_MouseEntry.IsMouseOver(); }
    bool HasCapture() const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseOverPointEvent() const override
    {
        return m_MouseHoverEvent;
    }
    Core::IEventProvider& GetMouseOverChangedEvent() const override { return m_MouseOverChangedEvent; }
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() const override { return m_MouseMoveEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() const override
    {
        return m_MouseButtonEvent;
    }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() const override
    {
        return m_MouseWheelEvent;
    }
    void SetMouseSensitive(bool sensitive) override { m_bMouseSensitive = sensitive; }
    // The setter only stores the flag: turning sensitivity off does not clear a mouse-over state
    // that is already set, and it raises no event.
    bool IsMouseSensitive() const override { return m_bMouseSensitive; }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEvent(IKeyEventFilter* pFilter) override
    {
        // Key presses and releases have separate tables, so a subscription made here with a filter
        // does not cover the release of the same key.
        return m_KeyDownTable.GetEventProvider(pFilter);
    }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEvent(IKeyEventFilter* pFilter) override
    {
        return m_KeyUpTable.GetEventProvider(pFilter);
    }
    bool AddDragSource(IDragDropSource* pSource) override;
    bool RemoveDragSource(IDragDropSource* pSource) override;
    bool AddDropTarget(IDragDropTarget* pTarget) override;
    bool RemoveDropTarget(IDragDropTarget* pTarget) override;
    void Invalidate(const Core::C2DRectangle& rectangle) override;
    void InvalidateAll() override;
    void SetCursor(const ICursor* pCursor) override;
    ICursor* GetCursor() const override { return m_pCursor; }
    IWidget* GetHostWidget() override;
    Core::C2DPoint GetAbsolutePosition() const override;
    Core::IEventProvider& GetAbsolutePositionChangedEvent() const override
    {
        return m_AbsolutePositionChangedEvent;
    }

    // ILightWidget
    IInputManager* GetInputManager() override;
    void SetHost(IWidget* pHost, IInputManager* pManager) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetShownChangedEvent() const override { return m_ShownChangedEvent; }
    void NotifyShownChanged() override;
    void NotifyAbsolutePositionChanged() override;
    // A plain pointer that owns nothing: ownership runs from parent to child, through the holders
    // in m_Children.
    ILightWidget* GetParent() const override { return m_pParent; }
    void SetParent(ILightWidget* pParent, bool owned, ILightWidget* pAfter) override;
    void AddChild(ILightWidget* pChild, bool owned, ILightWidget* pAfter) override;
    bool RemoveChild(ILightWidget* pChild) override;
    void RemoveAllChildren() override;
    Containers::I2WaysIterator<ILightWidget>* GetChildren() override;
    // Pure here, so neither the constructor nor the destructor of this class may call it: the
    // derived override is not reachable at those times. This is why connecting and disconnecting
    // the graphics are separate steps.
    Graphics::I2DGraphics& GetGraphics() override = 0;
    // A derived class that declares only the non-const overload hides this one for calls made
    // through the derived type; a using declaration brings it back.
    const Graphics::I2DGraphics& GetGraphics() const override;
    Graphics::I2DGraphics& GetRecursiveGraphics() override { return m_RecursiveGraphics; }
    const Graphics::I2DGraphics& GetRecursiveGraphics() const override { return m_RecursiveGraphics; }
    IKeyboardTarget& GetKeyboardTarget() override { return m_KeyboardEntry; }
    IMouseTarget& GetMouseTarget() override { return m_MouseEntry; }
    IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) override;
    IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) override;
    Core::TIValue<EWidgetState>& GetStateValue() override { return m_StateValue; }
    void SetCaching(bool caching) override { m_RecursiveGraphics.SetCaching(caching); }
    bool IsCaching() const override { return m_RecursiveGraphics.IsCaching(); }
    void SetBlendMode(int mode) override;
    int GetBlendMode() const override { return m_BlendMode; }
    Core::IEventProvider& GetInvalidatedEvent() const override { return m_InvalidatedEvent; }
    // Not the same event as the one from the recursive graphics, which has its own m_RedrawEvent.
    // Subscribing to one does not subscribe to the other.
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const override { return m_RedrawEvent; }

    // I2DSize and the widget's own
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeChangedEvent; }
    // Override this to handle keys in a derived class. The returned reference must outlive its use
    // by the entry, so a member of the widget is the natural choice.
    virtual IKeyboardTarget& GetKeyboardListener() { return m_DefaultKeyboardListener; }
    virtual IMouseTarget& GetMouseListener() { return m_DefaultMouseListener; }
    // Raised once, at the start of the destructor, while the widget's events still exist:
    // whoever keeps a raw pointer to the widget lets go of it there.
    virtual Core::IEventProvider& GetDeletedEvent() const { return m_DeletedEvent; }

    // Raises the parent's listeners for the rectangle (own coordinates) and, with notifyOwn,
    // the widget's own redraw and invalidated events.
    void InvalidateArea(const Core::C2DRectangle& rectangle, bool notifyOwn);
    // Derived constructors end with ConnectGraphics; derived destructors begin with
    // DisconnectGraphics.
    void ConnectGraphics();
    // Has to run while the derived object is still whole. Once the destructor of this class has
    // begun, a virtual call to GetGraphics no longer reaches the derived override.
    void DisconnectGraphics();
    void OnGraphicsResized();

    // The children in drawing order, bottom-most first.
    const ChildList& GetChildList() const { return m_Children; }
    // The widget's own drag sources and drop targets, oldest first.
    const std::list<IDragDropSource*>& GetDragSources() const { return m_DragSources; }
    // A reference to the live list, not a copy: removing a target during a loop over it
    // invalidates the iterator to that target.
    const std::list<IDragDropTarget*>& GetDropTargets() const { return m_DropTargets; }

private:
    friend class CLightMouseTarget;
    friend class CLightKeyboardTarget;

    void UpdateState();
    // Starts at a default point and not at m_Position, so a widget of 100 by 20 gives the same
    // rectangle wherever it stands. These are the own coordinates that InvalidateArea takes.
    Core::C2DRectangle GetOwnArea() const { return Core::C2DRectangle(Core::C2DPoint(), GetSize()); }
    // The list stores holders, not widgets, so a plain search for the widget pointer does not
    // work; each holder has to be asked for its widget.
    ChildList::iterator FindChild(const ILightWidget* pChild);
    // The outermost SetParent or SetHost moves the registrations of the subtree once, from the
    // manager it had before to the one it has after (asking the new one for a refresh).
    void EndAttach(IInputManager* pBefore, bool refresh);
    // Withdraws from or registers with the manager what this widget holds.
    void Register(IInputManager* pManager, bool add) const;

    // The entries are raw pointers to holders. Erasing an entry frees nothing by itself, so code
    // that removes a child also has to dispose of the holder.
    ChildList m_Children;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseSensitive = true;
    Core::C2DPoint m_Position;
    double m_Opacity = 1.0;
    // Has no initial value here, unlike its neighbours, so the constructor must set it.
    int m_BlendMode;
    Core::TValue<EWidgetState, Core::CEventProvider, Core::DefaultEqualFunctor> m_StateValue;
    ICursor* m_pCursor = nullptr;
    // Parent, host and input manager all start as null, so code that uses them must cope with a
    // widget that is not attached to anything.
    ILightWidget* m_pParent = nullptr;
    IWidget* m_pHostWidget = nullptr;
    IInputManager* m_pInputManager = nullptr;
    // The event providers are mutable because their const getters return non-const references,
    // which lets a caller subscribe to a const widget.
    mutable Core::CEventProvider m_VisibleChangedEvent;
    mutable Core::CEventProvider m_EnableChangedEvent;
    mutable Core::CEventProvider m_PositionChangedEvent;
    mutable Core::CEventProvider m_InvalidatedEvent;
    mutable Core::TArgEventProvider<const Core::C2DRectangle&> m_RedrawEvent;
    mutable Core::CEventProvider m_SizeChangedEvent;
    mutable Core::CEventProvider m_MouseOverChangedEvent;
    mutable Core::CEventProvider m_FocusChangedEvent;
    mutable Core::CEventProvider m_OpacityChangedEvent;
    mutable Core::CEventProvider m_AbsolutePositionChangedEvent;
    mutable Core::CEventProvider m_ShownChangedEvent;
    mutable Core::CEventProvider m_DeletedEvent;
    mutable Core::TArgEventProvider<const Core::C2DPoint&> m_MouseHoverEvent;
    mutable Core::TArgEventProvider<const Core::C2DPoint&> m_MouseMoveEvent;
    mutable Core::TArgEventProvider<const IMouseEvent&> m_MouseButtonEvent;
    mutable Core::TArgEventProvider<const IMouseWheelEvent&> m_MouseWheelEvent;
    mutable Core::TArgEventProvider<const IEvent&> m_InputEvent;
    CKeyEventsManager m_KeyDownTable;
    CKeyEventsManager m_KeyUpTable;
    CKeyboardTarget m_DefaultKeyboardListener;
    CMouseTarget m_DefaultMouseListener;
    // Members are built in the order of declaration, so the entries receive the widget's address
    // before the members below exist. That works because their constructors only store it.
    CLightMouseTarget m_MouseEntry;
    CLightKeyboardTarget m_KeyboardEntry;
    // Its constructor runs before the members below are built and must not use them through the
    // widget pointer.
    CRecursiveGraphics m_RecursiveGraphics;
    // SetFocusable changes only this flag: clearing it neither takes the focus away nor raises the
    // focus event.
    bool m_bFocusable = true;
    Core::TArgCommand<IWidgetBase, const Core::C2DRectangle&> m_InvalidateCommand;
    Core::TCommand<CLightWidget> m_ResizeCommand;
    Core::C2DSize m_LastSize;
    // Plain pointers: destroying the list deletes no source. A source that dies while listed
    // leaves a dangling entry, so it has to be removed first; the same goes for the drop targets.
    std::list<IDragDropSource*> m_DragSources;
    std::list<IDragDropTarget*> m_DropTargets;
    // Nesting depth of SetParent and SetHost on this widget.
    int m_AttachDepth = 0;
    // Killed first in the destructor: an input handler may destroy the widget, and the input
    // entries then touch nothing of it after the call.
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::GUI
