#pragma once

// The drag-and-drop part of a native widget: the view's registered dragged types, the start
// of a Cocoa drag from a pressed source, and the view's dragging-destination messages.

#include <AppKit/NSDragging.h>
#include <AppKit/NSView.h>

#include "Vantry/GUI/DragDropDispatch.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/COSXNativeEvents.h"

#include <vector>

namespace Vantry::GUI {

// The allowed operations of a running drag's source mask: Copy 1, Link 4, Move or Delete 2,
// Generic all three; Private nothing.
int DragOperationsFromMask(NSDragOperation mask);
// The operation mask of a starting drag: Copy, Link, Move | Delete, and Generic too when all
// three are allowed.
NSDragOperation MaskFromDragOperations(int allowed);
// A target's answer: 1 Copy, 2 Move, 4 Link; anything else none.
NSDragOperation DragOperationFromAnswer(int answer);
// The operation a drag ended with: Copy 1, Link 4, Move or Delete 2, else 0.
DragDropOperation DragOperationFromEnded(NSDragOperation operation);

class CWidgetDragDrop
{
public:
    CWidgetDragDrop() = default;
    // Clears the back pointers of the objects of the sessions still running.
    ~CWidgetDragDrop();
    CWidgetDragDrop(const CWidgetDragDrop&) = delete;
    CWidgetDragDrop& operator=(const CWidgetDragDrop&) = delete;

    // Null forgets the view.
    void SetView(NSView* view);
    void RegisterDraggedTypes();

    bool AddDragSource(IDragDropSource* pSource);
    bool RemoveDragSource(IDragDropSource* pSource);
    bool AddDropTarget(IDragDropTarget* pTarget);
    bool RemoveDropTarget(IDragDropTarget* pTarget);
    const CDragDropLists& GetLists() const { return m_Lists; }

    // A left-button press: chooses the pressed source; true when one was found.
    bool OnPress(const IMouseEvent& event);
    // A left-button release.
    void ForgetPress() { m_pPressedSource = nullptr; }
    // A left-button drag: true when a Cocoa drag session started.
    bool StartDrag(const IMouseEvent& event);
    IDragDropSource* GetPressedSource() const { return m_pPressedSource; }
    IDragDropTarget* GetCurrentTarget() const { return m_CurrentTarget.Get(); }

    // The view's dragging-destination messages; superclass: the view's Cocoa superclass,
    // which answers when there is no dragging info or no target under the point.
    NSDragOperation DraggingEntered(NSView* view, Class superclass, SEL selector, id info);
    NSDragOperation DraggingUpdated(NSView* view, Class superclass, SEL selector, id info);
    void DraggingExited(NSView* view, Class superclass, SEL selector, id info);
    BOOL PrepareForDragOperation(NSView* view, Class superclass, SEL selector, id info);
    BOOL PerformDragOperation(NSView* view, Class superclass, SEL selector, id info);

    // The end of a session this part started, from its dragging-source object.
    void OnDragEnded(id sourceObject, NSDragOperation operation);

    // The run-time classes, made on first use.
    static Class GetDraggingSourceClass();
    static Class GetDataProviderClass();

private:
    struct SSession
    {
        id sourceObject;   // retained
        id providerObject; // retained
    };

    // Clears the session's back pointers and releases its objects.
    static void Forget(const SSession& session);
    // The view's types for the target's formats (a new array), or nil.
    static id NewTypesOfTarget(IDragDropTarget* pTarget);
    void AttachDragImage(id draggingItem, IDragDropSource* pSource);
    // Runs the routine with the target under the dragging location; the superclass answers
    // without dragging info, and without a target when one is needed.
    template <typename R, typename F>
    R Dispatch(NSView* view, Class superclass, SEL selector, id info, bool needsTarget, F routine);

    CDragDropLists m_Lists;
    NSView* m_View = nullptr;
    CCurrentDropTarget m_CurrentTarget;
    IDragDropSource* m_pPressedSource = nullptr;
    Core::C2DPoint m_PressPosition;
    std::vector<SSession> m_Sessions;
};

namespace Private {

// The mouse event of a dragging-destination message.
class COSXDropMouseEvent : public virtual IMouseEvent
{
public:
    COSXDropMouseEvent(id info, NSView* view) : m_Info(info), m_View(view) {}

    INativeEvent& GetNativeEvent() const override { return m_DummyEvent.GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override;
    // Alt, Cmd and Ctrl: the source mask narrowed to exactly Copy, Generic and Link.
    bool IsModifierKeyDown(int kind) const override;
    bool IsButtonDown(int button) const override { return button == 0 && m_bLeftButtonDown; }
    bool IsAnyButtonDown() const override { return m_bLeftButtonDown; }

private:
    id m_Info;
    NSView* m_View;
    bool m_bLeftButtonDown = false;
    CDummyEvent m_DummyEvent;
};

} // namespace Private

} // namespace Vantry::GUI
