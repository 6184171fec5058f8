/*
 * Lets a test drive a light widget and then read from plain public fields what reached it and what
 * it sent out. CTestLightWidget hands its own graphics and listener to the framework through
 * overridden getters, so draws end in a counter and input events in a list of strings that the
 * test owns. CHostWidget and CCountingManager receive the calls that leave a widget: repaint
 * rectangles, focus, capture and registrations. The listener keeps a bare pointer to the list, so
 * the list must outlive the widget; one list shared by several widgets shows the order of calls
 * across them.
 */
#pragma once

// Light widgets for the tests: a widget over a colour fill whose hit test, opacity answer and
// transparency are set by the test and whose draws are counted; listeners that note what they
// get; a host widget that notes its invalidations and an input manager that counts.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeFrameworkObjects.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/DrawOperations.h"

namespace LightWidgets {

using namespace Vantry;
using namespace Vantry::GUI;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;

class CTestGraphics : public Graphics::C2DGraphicsBase
{
public:
    Graphics::RGBColor color {255, 0, 0};
    bool hits = true;
    bool appliesOpacity = true;
    bool transparent = false;
    // Mutable because Draw is const and still has to count.
    mutable int draws = 0;
    double opacity = 1.0;
    // A pixel the hit test refuses (a transparent hole), or none.
    C2DPoint hole {-1, -1};

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        ++draws;
        // When the test makes this graphics refuse opacity, the fill stays at 1.0 whatever value
        // was stored last.
        Graphics::SetSourceColor(surface, color, appliesOpacity ? opacity : 1.0);
        Graphics::FillRectangle(surface, C2DRectangle(C2DPoint(), GetSize()));
    }
    bool HitTest(const C2DPoint& point) const override { return hits && point != hole; }
    // Stores alpha even when the answer is false, so a test can still see which value was asked
    // for.
    bool SetOpacity(double alpha) override
    {
        opacity = alpha;
        return appliesOpacity;
    }
    bool IsTransparent() const override { return transparent; }
    // Raises the redraw event by hand, so a test can follow a rectangle through the widget without
    // changing the content.
    void Redraw(const C2DRectangle& rectangle) { GetRedrawEvent().Notify(rectangle); }
};

// Notes every call with the widget's name.
class CNotingListener : public CMouseTarget, public CKeyboardTarget
{
public:
    // pCalls may be null as long as no event reaches this listener, since Note uses the pointer
    // without a check.
    CNotingListener(std::vector<std::string>* pCalls, std::string name)
        : CMouseTarget(nullptr), CKeyboardTarget(nullptr), m_pCalls(pCalls), m_Name(std::move(name))
    {
    }

    void OnLeftButtonDown(const IMouseEvent& event) override { Note("LeftButtonDown", &event); }
    void OnLeftButtonUp(const IMouseEvent& event) override { Note("LeftButtonUp", &event); }
    void OnLeftClick(const IMouseEvent& event) override { Note("LeftClick", &event); }
    void OnLeftDoubleClick(const IMouseEvent& event) override { Note("LeftDoubleClick", &event); }
    void OnRightButtonDown(const IMouseEvent& event) override { Note("RightButtonDown", &event); }
    void OnRightButtonUp(const IMouseEvent& event) override { Note("RightButtonUp", &event); }
    void OnRightClick(const IMouseEvent& event) override { Note("RightClick", &event); }
    void OnMouseEnter(const IMouseEvent& event) override { Note("MouseEnter", &event); }
    void OnMouseMove(const IMouseEvent& event) override { Note("MouseMove", &event); }
    void OnMouseLeave(const IEvent&) override { Note("MouseLeave", nullptr); }
    bool OnMouseDrag(const IMouseEvent& event) override
    {
        Note("MouseDrag", &event);
        return true;
    }
    void OnMouseWheel(const IMouseWheelEvent&) override { Note("MouseWheel", nullptr); }
    void OnKeyDown(const IKeyEvent&) override { Note("KeyDown", nullptr); }
    void OnKeyUp(const IKeyEvent&) override { Note("KeyUp", nullptr); }
    // Accepts every key and leaves no note, so the list holds the key events themselves and not
    // the question before them.
    bool WantsKey(const IKeyEvent&) override { return true; }
    void OnFocusIn(const IEvent&) override { Note("FocusIn", nullptr); }
    void OnFocusOut(const IEvent&) override { Note("FocusOut", nullptr); }

private:
    // Writes the name, the call and, where an event with a position is passed, its x and y after a
    // space. A listener named "a" notes "a MouseLeave" for a null event, while a move ends in the
    // two coordinates joined by a comma.
    void Note(const char* what, const IPositionEvent* pEvent)
    {
        std::string call = m_Name + " " + what;
        if (pEvent)
            call += " " + std::to_string(pEvent->GetPosition().GetX()) + "," +
                    std::to_string(pEvent->GetPosition().GetY());
        m_pCalls->push_back(call);
    }

    std::vector<std::string>* m_pCalls;
    std::string m_Name;
};

class CTestLightWidget : public CLightWidget
{
public:
    // Passing a list decides for the widget's whole life that its events are noted; without one
    // the listeners of the base class stay in use.
    explicit CTestLightWidget(C2DSize size = C2DSize(10, 10), std::vector<std::string>* pCalls = nullptr,
                              const std::string& name = "")
        : m_Listener(pCalls, name), m_bNotes(pCalls != nullptr)
    {
        // Done in this constructor and not in a base one: here virtual calls already reach the
        // GetGraphics below, and the graphics member has been built.
        ConnectGraphics();
        graphics.SetSize(size);
    }
    ~CTestLightWidget() override
    {
        // Has to happen in this body, while the graphics member still exists and GetGraphics still
        // resolves to this class.
        DisconnectGraphics();
        if (pDeletions)
            ++*pDeletions;
    }

    using CLightWidget::GetGraphics;
    // The using-declaration above keeps the base's other GetGraphics overloads visible, which this
    // override would otherwise hide.
    Graphics::I2DGraphics& GetGraphics() override { return graphics; }
    IMouseTarget& GetMouseListener() override { return m_bNotes ? m_Listener : CLightWidget::GetMouseListener(); }
    IKeyboardTarget& GetKeyboardListener() override
    {
        return m_bNotes ? m_Listener : CLightWidget::GetKeyboardListener();
    }

    CTestGraphics graphics;
    // Counted up in the destructor when set; the counter must outlive the widget.
    int* pDeletions = nullptr;

private:
    CNotingListener m_Listener;
    bool m_bNotes;
};

class CHostWidget : public GUIFakes::CFakeWidget
{
public:
    std::vector<C2DRectangle> invalidated;
    // Records the rectangle and does not call the base, so nothing is repainted.
    void Invalidate(const C2DRectangle& rectangle) override { invalidated.push_back(rectangle); }
};

// Keeps focus and capture and counts the registrations.
class CCountingManager : public IInputManager
{
public:
    ILightWidget* focus = nullptr;
    ILightWidget* capture = nullptr;
    int dragSources = 0;
    // Registrations minus removals for each format. An empty map means that they balance.
    std::map<std::string, int> formats;
    std::vector<ILightWidget*> removed;
    int refreshes = 0;

    ILightWidget* SetFocus(ILightWidget* pWidget) override
    {
        ILightWidget* pPrevious = focus;
        focus = pWidget;
        return pPrevious;
    }
    ILightWidget* GetFocus() override { return focus; }
    void RequestRefresh() override { ++refreshes; }
    ILightWidget* SetCapture(ILightWidget* pWidget) override
    {
        ILightWidget* pPrevious = capture;
        capture = pWidget;
        return pPrevious;
    }
    ILightWidget* GetCapture() override { return capture; }
    bool IsCapture(ILightWidget* pWidget) override { return capture == pWidget; }
    void EnableDragSource(bool enable) override { dragSources += enable ? 1 : -1; }
    void RegisterDropFormat(const char* format, bool add) override
    {
        // Two adds and one removal leave 1, and a second removal erases the entry. Removing a
        // format that was never added leaves -1, so the imbalance stays visible.
        formats[format] += add ? 1 : -1;
        if (formats[format] == 0)
            formats.erase(format);
    }
    // Drops focus and capture held by the widget, so neither keeps pointing at it. The list of
    // removed widgets holds bare addresses, fit for comparing.
    void OnWidgetRemoved(ILightWidget* pWidget) override
    {
        removed.push_back(pWidget);
        if (focus == pWidget)
            focus = nullptr;
        if (capture == pWidget)
            capture = nullptr;
    }
};

} // namespace LightWidgets
