#pragma once

// Trackers of a skin widget's mouse and keyboard input: each listens to the widget's input events
// and keeps the values and change events that the widget's published properties read. They are
// made for the properties a skin refers to and owned by the skin model. Each removes its
// listeners when it is destroyed; a widget deleted first is simply forgotten. GUI thread only.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDestroy.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/IKeyEventFilter.h"
#include "Vantry/GUI/IWidgetBase.h"

namespace Vantry::AppEngine {

// A widget (not owned) that turns null when the widget is deleted; native and light widgets
// announce their deletion, other widgets are taken to outlive the watch.
class CWatchedWidget
{
public:
    explicit CWatchedWidget(GUI::IWidgetBase* pWidget);
    ~CWatchedWidget();

    CWatchedWidget(const CWatchedWidget&) = delete;
    CWatchedWidget& operator=(const CWatchedWidget&) = delete;

    GUI::IWidgetBase* Get() const { return m_pWidget; }

private:
    void OnDeleted();

    GUI::IWidgetBase* m_pWidget;
    Core::IEventProvider* m_pDeletedEvent = nullptr;
    Core::TCommand<CWatchedWidget> m_DeletedListener;
};

// The UTF-8 text of a UTF-16 code unit (a lone surrogate gives U+FFFD; 0 or less, none: empty).
void EncodeKeyCharacter(int character, Core::CCharString& text);

} // namespace Vantry::AppEngine

// The mouse position in the widget: read in the skin's unscaled units, or in screen points.
class CWidgetMousePositionWrapper : public virtual Vantry::Core::IDestroy
{
public:
    // The scale is the skin's pixel scale; one that is not positive (or not a number) counts as 1.
    CWidgetMousePositionWrapper(Vantry::GUI::IWidgetBase* pWidget, double scale);
    ~CWidgetMousePositionWrapper() override;

    CWidgetMousePositionWrapper(const CWidgetMousePositionWrapper&) = delete;
    CWidgetMousePositionWrapper& operator=(const CWidgetMousePositionWrapper&) = delete;

    // The last point divided by the scale.
    double GetX() const;
    double GetY() const;
    // The widget's origin on the screen plus the last point, unscaled; the screen position
    // changes with the same events as the position.
    int GetScreenX() const;
    int GetScreenY() const;
    Vantry::Core::IEventProvider& GetXChangedEvent() const { return m_XChangedEvent; }
    Vantry::Core::IEventProvider& GetYChangedEvent() const { return m_YChangedEvent; }

    // Stores the point, then raises the x-changed and the y-changed event for what changed.
    void OnMouseMove(const Vantry::Core::C2DPoint& point);

private:
    Vantry::Core::C2DPoint GetScreenOrigin() const;

    mutable Vantry::Core::CEventProvider m_XChangedEvent;
    mutable Vantry::Core::CEventProvider m_YChangedEvent;
    double m_Scale;
    Vantry::Core::TArgCommand<CWidgetMousePositionWrapper, const Vantry::Core::C2DPoint&> m_MoveListener;
    Vantry::Core::C2DPoint m_Point;
    Vantry::AppEngine::CWatchedWidget m_Widget;
};

// The pressed mouse buttons as a mask: 1 left, 2 right, 4 middle.
class CWidgetMouseButtonsState : public virtual Vantry::Core::IDestroy
{
public:
    explicit CWidgetMouseButtonsState(Vantry::GUI::IWidgetBase* pWidget);
    ~CWidgetMouseButtonsState() override;

    CWidgetMouseButtonsState(const CWidgetMouseButtonsState&) = delete;
    CWidgetMouseButtonsState& operator=(const CWidgetMouseButtonsState&) = delete;

    int GetState() const { return m_State; }
    Vantry::Core::IEventProvider& GetStateChangedEvent() const { return m_StateChangedEvent; }

    void OnMouseButton(const Vantry::GUI::IMouseEvent& event);
    // The widget does not report a release outside it: once the mouse has left a widget that
    // does not hold the capture, the state is 0.
    void OnMouseOverChanged();

private:
    void SetState(int state);

    mutable Vantry::Core::CEventProvider m_StateChangedEvent;
    Vantry::Core::TArgCommand<CWidgetMouseButtonsState, const Vantry::GUI::IMouseEvent&> m_ButtonListener;
    Vantry::Core::TCommand<CWidgetMouseButtonsState> m_MouseOverListener;
    Vantry::AppEngine::CWatchedWidget m_Widget;
    int m_State = 0;
};

// The wheel steps as events: one up or down event per step.
class CWidgetMouseWheelEventsWrapper : public virtual Vantry::Core::IDestroy
{
public:
    explicit CWidgetMouseWheelEventsWrapper(Vantry::GUI::IWidgetBase* pWidget);
    ~CWidgetMouseWheelEventsWrapper() override;

    CWidgetMouseWheelEventsWrapper(const CWidgetMouseWheelEventsWrapper&) = delete;
    CWidgetMouseWheelEventsWrapper& operator=(const CWidgetMouseWheelEventsWrapper&) = delete;

    Vantry::Core::IEventProvider& GetWheelUpEvent() const { return m_WheelUpEvent; }
    Vantry::Core::IEventProvider& GetWheelDownEvent() const { return m_WheelDownEvent; }

    void OnWheel(const Vantry::GUI::IMouseWheelEvent& event);

private:
    mutable Vantry::Core::CEventProvider m_WheelUpEvent;
    mutable Vantry::Core::CEventProvider m_WheelDownEvent;
    Vantry::Core::TArgCommand<CWidgetMouseWheelEventsWrapper, const Vantry::GUI::IMouseWheelEvent&> m_WheelListener;
    Vantry::AppEngine::CWatchedWidget m_Widget;
};

// The keys of the widget's key presses or releases that its "handled_keys" text names: the last
// key's code and characters, and one key event per key.
class CWidgetKeyEventsWrapper : public virtual Vantry::Core::IDestroy
{
public:
    // The names of the key codes 0 to 38 ("character" ... "F20", "unknown").
    static constexpr int kKeyNamesCount = 39;
    // The name of the code, or null outside 0 to 38.
    static const char* GetKeyName(int code);

    // Accepts the keys named in a ";"-separated text ("all": every key). A key of code 0 is named
    // by its character (UTF-8), codes 1 to 37 by their names; an empty name or text matches nothing.
    class CKeysFilter : public Vantry::GUI::IKeyEventFilter
    {
    public:
        explicit CKeysFilter(const char* pKeys) : m_Keys(pKeys) {}
        bool Accepts(const Vantry::GUI::IKeyEvent& event) override;
        const char* GetKeys() const { return m_Keys.GetString(); }

    private:
        Vantry::Core::CCharString m_Keys;
    };

    ~CWidgetKeyEventsWrapper() override;

    CWidgetKeyEventsWrapper(const CWidgetKeyEventsWrapper&) = delete;
    CWidgetKeyEventsWrapper& operator=(const CWidgetKeyEventsWrapper&) = delete;

    // The characters of the last key of code 0 (UTF-8), else empty.
    const char* GetCharacters() const { return m_Characters.GetString(); }
    // The last key's code (a Vantry::GUI::Keys::EVirtualKey); 38 before the first key.
    int GetKey() const { return m_Key; }
    Vantry::Core::IEventProvider& GetKeyEvent() const { return m_KeyEvent; }
    Vantry::Core::IEventProvider& GetKeyChangedEvent() const { return m_KeyChangedEvent; }
    Vantry::Core::IEventProvider& GetCharactersChangedEvent() const { return m_CharactersChangedEvent; }

    // Stores the key, raises the code-changed and then the characters-changed event for what
    // changed, then the key event once per repeat.
    void OnKey(const Vantry::GUI::IKeyEvent& event);

protected:
    // Listens to the widget's key releases (release set) or presses for the keys of the text
    // (null: none; "all": every key, and the widget counts every key as handled).
    CWidgetKeyEventsWrapper(Vantry::GUI::IWidgetBase* pWidget, const char* pHandledKeys, bool release);

private:
    Vantry::Core::TIArgEventProvider<const Vantry::GUI::IKeyEvent&>* GetProvider(Vantry::GUI::IWidgetBase& widget);

    mutable Vantry::Core::CEventProvider m_KeyEvent;
    mutable Vantry::Core::CEventProvider m_KeyChangedEvent;
    mutable Vantry::Core::CEventProvider m_CharactersChangedEvent;
    Vantry::Core::TArgCommand<CWidgetKeyEventsWrapper, const Vantry::GUI::IKeyEvent&> m_KeyListener;
    Vantry::Core::CCharString m_Characters;
    int m_Key;
    Vantry::AppEngine::CWatchedWidget m_Widget;
    CKeysFilter* m_pFilter = nullptr;
    bool m_bRelease;
};

// The key presses of a widget.
class CWidgetKeyDownEventsWrapper : public CWidgetKeyEventsWrapper
{
public:
    CWidgetKeyDownEventsWrapper(Vantry::GUI::IWidgetBase* pWidget, const char* pHandledKeys)
        : CWidgetKeyEventsWrapper(pWidget, pHandledKeys, false)
    {
    }
};

// The key releases of a widget.
class CWidgetKeyUpEventsWrapper : public CWidgetKeyEventsWrapper
{
public:
    CWidgetKeyUpEventsWrapper(Vantry::GUI::IWidgetBase* pWidget, const char* pHandledKeys)
        : CWidgetKeyEventsWrapper(pWidget, pHandledKeys, true)
    {
    }
};
