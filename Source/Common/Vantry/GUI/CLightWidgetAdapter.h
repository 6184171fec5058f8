#pragma once

// The native widget that shows one tree of light widgets: it draws the root's recursive
// graphics into its view and routes the view's mouse, keyboard, focus and drag-and-drop input
// to the light widget under the mouse, holding the capture or having the focus.

#include <map>
#include <vector>

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/IDragDropSource.h"
#include "Vantry/GUI/IDragDropTarget.h"
#include "Vantry/GUI/IInputManager.h"
#include "Vantry/GUI/ILightWidget.h"

namespace Vantry::GUI {

// The top-most shown light widget under the point (in w's coordinates) that is enabled, mouse
// sensitive and accepts the point; null when none.
ILightWidget* FindLightWidgetAt(ILightWidget* pWidget, const Core::C2DPoint& point);
// The same walk, where the answer must also be focusable.
ILightWidget* FindFocusableWidgetAt(ILightWidget* pWidget, const Core::C2DPoint& point);
// Whether the shown subtree holds an enabled, mouse-sensitive widget.
bool HasMouseSensitiveWidget(ILightWidget* pWidget);

} // namespace Vantry::GUI

// The adapter's drag source: hands the native drag and drop the drag source of the light widget
// under the press.
class CLightWidgetAdapterDragSource : public virtual Vantry::GUI::IDragDropSource
{
public:
    explicit CLightWidgetAdapterDragSource(Vantry::GUI::ILightWidget* pRoot) : m_pRoot(pRoot) {}

    Vantry::Containers::IConstValueIterator<const char*>* GetFormats() const override;
    bool SaveDataForType(Vantry::System::IClipboard& clipboard, const char* format) const override;
    bool HitTest(const Vantry::Core::C2DPoint& point) const override;
    Vantry::Graphics::I2DGraphics* GetDragImage() const override;
    Vantry::Core::C2DPoint GetDragImageOffset() const override;
    bool HasFormat(const char* format) const override;
    int BeginDrag(const Vantry::GUI::IMouseEvent& event) override;
    void SetOperation(Vantry::GUI::DragDropOperation operation) override;
    void EndDrag(Vantry::GUI::DragDropOperation operation) override;

    // Forgets the widget (and its source) when it is the current one.
    void OnWidgetRemoved(Vantry::GUI::ILightWidget* pWidget);
    Vantry::GUI::ILightWidget* GetCurrentWidget() const { return m_pCurrentWidget; }

private:
    Vantry::GUI::IDragDropSource* m_pCurrentSource = nullptr;
    Vantry::GUI::ILightWidget* m_pCurrentWidget = nullptr;
    Vantry::GUI::ILightWidget* m_pRoot;
};

namespace Vantry::GUI {

// The adapter's drop target: offers the formats the tree's drop targets registered and hands
// the drag to the drop target of the light widget under the mouse.
class CLightWidgetAdapterDropTarget : public virtual IDragDropTarget
{
public:
    explicit CLightWidgetAdapterDropTarget(ILightWidget* pRoot) : m_pRoot(pRoot) {}

    bool HitTest(const Core::C2DPoint& point) const override;
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override;
    DragDropOperation OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    DragDropOperation OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    void OnDragLeave() override;
    DragDropOperation OnPrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    DragDropOperation OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;

    // Counts one registration of the format more or less; null does nothing.
    void UpdateDropFormat(const char* format, bool add);
    // Forgets the widget when it is the current or the looked-up one.
    void OnWidgetRemoved(ILightWidget* pWidget);
    ILightWidget* GetCurrentWidget() const { return m_pCurrentWidget; }

private:
    struct SFound
    {
        IDragDropTarget* pTarget = nullptr;
        ILightWidget* pWidget = nullptr;
    };

    // The target under the point, from the cache while a drag keeps it valid.
    SFound Lookup(const Core::C2DPoint& point, bool fresh) const;
    // Makes the found target current: the old one leaves, the new one enters.
    DragDropOperation SwitchTo(const SFound& found, System::IClipboard& clipboard, const IMouseEvent& event,
                               int allowed);
    void Clear();

    std::map<Core::CCharString, int> m_Formats;
    ILightWidget* m_pRoot;
    IDragDropTarget* m_pCurrentTarget = nullptr;
    ILightWidget* m_pCurrentWidget = nullptr;
    bool m_bDragging = false;
    mutable SFound m_LookedUp;
    mutable Core::C2DPoint m_LookedUpPoint;
};

class CLightWidgetAdapter : public CWidget, public CWidgetEventsTarget
{
public:
    class CMouseTarget;

    class CInputManager : public IInputManager
    {
    public:
        // Notes whether a widget leaves the tree (deleted or moved away) while it handles an
        // event, so that the dispatch touches it no more after the call.
        class CRemovalWatch
        {
        public:
            CRemovalWatch(CInputManager& manager, ILightWidget* pWidget);
            ~CRemovalWatch();
            CRemovalWatch(const CRemovalWatch&) = delete;
            CRemovalWatch& operator=(const CRemovalWatch&) = delete;

            bool IsGone() const { return m_bGone; }

        private:
            friend class CInputManager;
            CInputManager& m_Manager;
            ILightWidget* m_pWidget;
            bool m_bGone = false;
        };

        CInputManager(CLightWidgetAdapter* pHost, ILightWidget* pRoot, CMouseTarget* pMouseTarget);
        ~CInputManager() override;
        CInputManager(const CInputManager&) = delete;
        CInputManager& operator=(const CInputManager&) = delete;

        ILightWidget* SetFocus(ILightWidget* pWidget) override;
        ILightWidget* GetFocus() override;
        void RequestRefresh() override { m_bRefreshPending = true; }
        ILightWidget* SetCapture(ILightWidget* pWidget) override;
        ILightWidget* GetCapture() override { return m_pCapture; }
        bool IsCapture(ILightWidget* pWidget) override { return m_pCapture == pWidget; }
        void EnableDragSource(bool enable) override;
        void RegisterDropFormat(const char* format, bool add) override;
        void OnWidgetRemoved(ILightWidget* pWidget) override;

        // Clears the focus without telling anybody and cancels a pending refresh; answers the
        // widget that had the focus.
        ILightWidget* TakeFocus();
        void DeleteDragDrop();
        CLightWidgetAdapterDragSource* GetDragSource() const { return m_pDragSource; }
        CLightWidgetAdapterDropTarget* GetDropTarget() const { return m_pDropTarget; }
        int GetDragSourceCount() const { return m_DragSourceCount; }
        int GetDropFormatCount() const { return m_DropFormatCount; }

    private:
        ILightWidget* m_pFocus = nullptr;
        ILightWidget* m_pCapture = nullptr;
        CLightWidgetAdapter* m_pHost;
        ILightWidget* m_pRoot;
        CMouseTarget* m_pMouseTarget;
        int m_DragSourceCount = 0;
        int m_DropFormatCount = 0;
        CLightWidgetAdapterDragSource* m_pDragSource = nullptr;
        CLightWidgetAdapterDropTarget* m_pDropTarget = nullptr;
        bool m_bRefreshPending = true;
        bool m_bChangingNativeFocus = false;
        std::vector<CRemovalWatch*> m_Watches;
    };

    class CMouseTarget : public IMouseTarget
    {
    public:
        CMouseTarget(CLightWidgetAdapter* pHost, ILightWidget* pRoot, CInputManager* pManager)
            : m_pHost(pHost), m_pRoot(pRoot), m_pManager(pManager)
        {
        }

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnLeftClick(const IMouseEvent&) override {}
        void OnLeftDoubleClick(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        void OnRightButtonUp(const IMouseEvent& event) override;
        void OnRightClick(const IMouseEvent&) override {}
        void OnRightDoubleClick(const IMouseEvent& event) override;
        void OnMouseEnter(const IMouseEvent& event) override;
        void OnMouseMove(const IMouseEvent& event) override;
        void OnMouseHover(const IMouseEvent& event) override;
        void OnMouseLeave(const IEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        ILightWidget* GetHover() const { return m_pHover; }
        void SetHover(ILightWidget* pWidget) { m_pHover = pWidget; }

    private:
        void ButtonDown(void (IMouseTarget::*operation)(const IMouseEvent&), const IMouseEvent& event);
        void ButtonUp(void (IMouseTarget::*operation)(const IMouseEvent&),
                      void (IMouseTarget::*click)(const IMouseEvent&), const IMouseEvent& event);

        CLightWidgetAdapter* m_pHost;
        ILightWidget* m_pRoot;
        ILightWidget* m_pHover = nullptr;
        CInputManager* m_pManager;
    };

    class CKeyboardTarget : public IKeyboardTarget
    {
    public:
        explicit CKeyboardTarget(CInputManager* pManager) : m_pManager(pManager) {}

        void OnKeyDown(const IKeyEvent& event) override;
        void OnKeyUp(const IKeyEvent& event) override;
        void OnOtherKeyEvent(const IKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;
        void OnFocusIn(const IEvent& event) override;
        void OnFocusOut(const IEvent& event) override;

    private:
        CInputManager* m_pManager;
    };

    CLightWidgetAdapter(ILightWidget* pRoot, bool owned);
    ~CLightWidgetAdapter() override;
    CLightWidgetAdapter(const CLightWidgetAdapter&) = delete;
    CLightWidgetAdapter& operator=(const CLightWidgetAdapter&) = delete;

    // CWidget
    void SetMouseSensitive(bool sensitive) override;
    bool IsMouseSensitive() const override;
    void SetCursor(const ICursor* pCursor) override;
    ICursor* GetCursor() const override;
    bool HitTestContent(const Core::C2DPoint& point) const override;
    void OnDragStarted() override;
    bool CreateNativeView(IWidget* pParent) override;
    Graphics::I2DGraphics* GetGraphics() const override;
    IWidgetEventsTarget* GetWidgetEventsTarget() override { return static_cast<CWidgetEventsTarget*>(this); }
    IMouseTarget* GetMouseTarget() override { return &m_MouseTarget; }
    IKeyboardTarget* GetKeyboardTarget() override { return &m_KeyboardTarget; }

    virtual ILightWidget* GetRootWidget() { return m_Root.Get(); }
    void OnSize(const ISizeEvent& event) override;
    void OnEnable(const IEnableEvent& event) override;
    void OnClose(const IEvent& event) override;
    void OnMovedToWindow(const IEvent& event) override;
    using CWidget::OnMovedToWindow;

    // Empties the tree after clearing focus and hover.
    void ResetInput();
    CInputManager& GetInputManager() { return m_InputManager; }

private:
    void ResetFocusAndHover();
    void OnRootResized();
    void OnRootEnableChanged();

    Core::TOwnership<ILightWidget> m_Root;
    CInputManager m_InputManager;
    CMouseTarget m_MouseTarget;
    CKeyboardTarget m_KeyboardTarget;
    Core::TCommand<CLightWidgetAdapter> m_RootResizedCommand;
    Core::TCommand<CLightWidgetAdapter> m_RootEnableCommand;
};

} // namespace Vantry::GUI
