#pragma once

namespace Vantry::GUI {

class ILightWidget;

// The host's input router of a light-widget tree: focus, mouse capture and the counted
// drag-and-drop registrations of the tree's widgets.
class IInputManager
{
public:
    // Answers the widget that had the focus.
    virtual ILightWidget* SetFocus(ILightWidget* pWidget) = 0;
    virtual ILightWidget* GetFocus() = 0;
    // Focus-on-hover is re-evaluated at the next GetFocus.
    virtual void RequestRefresh() = 0;
    // Answers the widget that had the capture.
    virtual ILightWidget* SetCapture(ILightWidget* pWidget) = 0;
    virtual ILightWidget* GetCapture() = 0;
    virtual bool IsCapture(ILightWidget* pWidget) = 0;
    virtual void EnableDragSource(bool enable) = 0;
    virtual void RegisterDropFormat(const char* format, bool add) = 0;
    // Forgets the widget as focus, capture and hover.
    virtual void OnWidgetRemoved(ILightWidget* pWidget) = 0;
    virtual ~IInputManager() = default;
};

} // namespace Vantry::GUI
