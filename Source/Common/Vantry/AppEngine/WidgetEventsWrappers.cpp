/*
 * Turns widget input into readable state and argument-free notifications for mouse position,
 * buttons, wheel and keys. Each wrapper subscribes on construction and unsubscribes on destruction
 * if its widget still exists, which CWatchedWidget tracks by clearing its pointer on the deleted
 * event. State is stored before the notifications go out, so a handler that reads it back sees the
 * new values.
 */
#include "Vantry/AppEngine/WidgetEventsWrappers.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Layout/LayoutArithmetic.h"

#include <cmath>
#include <cstdint>

using Vantry::Core::C2DPoint;
using Vantry::Core::CCharString;
using Vantry::GUI::IKeyEvent;
using Vantry::GUI::IMouseEvent;
using Vantry::GUI::IMouseWheelEvent;
using Vantry::GUI::IWidgetBase;

namespace Vantry::AppEngine {

CWatchedWidget::CWatchedWidget(GUI::IWidgetBase* pWidget)
    : m_pWidget(pWidget), m_DeletedListener(this, &CWatchedWidget::OnDeleted)
{
    // Native and light widgets offer the deleted event through different classes, so it is found
    // by type. A widget of neither type is not tracked and has to outlive this object.
    if (auto* pNative = dynamic_cast<GUI::CWidgetRoot*>(pWidget))
        m_pDeletedEvent = &pNative->GetDeletedEvent();
    else if (auto* pLight = dynamic_cast<GUI::CLightWidget*>(pWidget))
        m_pDeletedEvent = &pLight->GetDeletedEvent();
    if (m_pDeletedEvent)
        m_pDeletedEvent->AddListener(&m_DeletedListener);
}

CWatchedWidget::~CWatchedWidget()
{
    if (m_pDeletedEvent)
        m_pDeletedEvent->RemoveAllListeners(&m_DeletedListener);
}

void CWatchedWidget::OnDeleted()
{
    // The widget's events go with it: nothing is left to unsubscribe from.
    m_pWidget = nullptr;
    m_pDeletedEvent = nullptr;
}

// Writes one code point as UTF-8, replacing the text; zero or a negative value leaves it empty.
void EncodeKeyCharacter(int character, Core::CCharString& text)
{
    text.Clear();
    if (character <= 0)
        return;
    unsigned int code = static_cast<unsigned int>(character);
    // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they become the
    // replacement character U+FFFD.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    char bytes[4];
    int count = 0;
    if (code < 0x80)
    {
        bytes[count++] = static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        // For example, 0xE9 gives C3 A9.
        bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        // For example, 0x20AC gives E2 82 AC.
        bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        // For example, 0x1F600 gives F0 9F 98 80.
        bytes[count++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    // The bytes have no terminator, so the length is passed along.
    text.AppendChars(bytes, count);
}

} // namespace Vantry::AppEngine

// CWidgetMousePositionWrapper

CWidgetMousePositionWrapper::CWidgetMousePositionWrapper(IWidgetBase* pWidget, double scale)
    : m_Scale(scale > 0.0 && std::isfinite(scale) ? scale : 1.0)
    , m_MoveListener(this, &CWidgetMousePositionWrapper::OnMouseMove)
    , m_Widget(pWidget)
{
    if (pWidget)
        pWidget->GetMouseMoveEvent().AddListener(&m_MoveListener);
}

CWidgetMousePositionWrapper::~CWidgetMousePositionWrapper()
{
    if (IWidgetBase* pWidget = m_Widget.Get())
        pWidget->GetMouseMoveEvent().RemoveAllListeners(&m_MoveListener);
}

double CWidgetMousePositionWrapper::GetX() const
{
    // The constructor replaces a zero, negative or non-finite scale with 1, so the division is
    // defined. At scale 1.5, a point at 150 reads as 100.
    return m_Point.GetX() / m_Scale;
}

double CWidgetMousePositionWrapper::GetY() const
{
    return m_Point.GetY() / m_Scale;
}

// Converts the widget's position through its host's native view if it has one, otherwise through
// its window. Once the widget is gone the result is a default point.
C2DPoint CWidgetMousePositionWrapper::GetScreenOrigin() const
{
    IWidgetBase* pWidget = m_Widget.Get();
    if (!pWidget)
        return C2DPoint();
    C2DPoint origin = pWidget->GetAbsolutePosition();
    if (Vantry::GUI::IWidget* pHost = pWidget->GetHostWidget())
        Vantry::GUI::NativeViewPointToScreen(pHost->GetNativeHandle(), origin);
    else
        Vantry::GUI::WindowPointToScreen(pWidget->GetNativeWindow(), origin);
    return origin;
}

int CWidgetMousePositionWrapper::GetScreenX() const
{
    // Added in 64 bits so that two large coordinates cannot overflow before the sum is brought
    // into int range. The scale is not applied here, unlike in GetX.
    return Vantry::Layout::SaturateToInt(std::int64_t(GetScreenOrigin().GetX()) + m_Point.GetX());
}

int CWidgetMousePositionWrapper::GetScreenY() const
{
    return Vantry::Layout::SaturateToInt(std::int64_t(GetScreenOrigin().GetY()) + m_Point.GetY());
}

void CWidgetMousePositionWrapper::OnMouseMove(const C2DPoint& point)
{
    // Both comparisons need the old point, and both notifications follow the store, so an X
    // handler that calls GetY gets the new value.
    const bool xChanged = point.GetX() != m_Point.GetX();
    const bool yChanged = point.GetY() != m_Point.GetY();
    m_Point = point;
    if (xChanged)
        m_XChangedEvent.Notify();
    if (yChanged)
        m_YChangedEvent.Notify();
}

// CWidgetMouseButtonsState

CWidgetMouseButtonsState::CWidgetMouseButtonsState(IWidgetBase* pWidget)
    : m_ButtonListener(this, &CWidgetMouseButtonsState::OnMouseButton)
    , m_MouseOverListener(this, &CWidgetMouseButtonsState::OnMouseOverChanged)
    , m_Widget(pWidget)
{
    if (!pWidget)
        return;
    pWidget->GetMouseButtonEvent().AddListener(&m_ButtonListener);
    pWidget->GetMouseOverChangedEvent().AddListener(&m_MouseOverListener);
}

CWidgetMouseButtonsState::~CWidgetMouseButtonsState()
{
    if (IWidgetBase* pWidget = m_Widget.Get())
    {
        pWidget->GetMouseButtonEvent().RemoveAllListeners(&m_ButtonListener);
        pWidget->GetMouseOverChangedEvent().RemoveAllListeners(&m_MouseOverListener);
    }
}

void CWidgetMouseButtonsState::SetState(int state)
{
    if (state == m_State)
        return;
    m_State = state;
    m_StateChangedEvent.Notify();
}

void CWidgetMouseButtonsState::OnMouseButton(const IMouseEvent& event)
{
    // The mask is rebuilt from the event each time: buttons 0 and 2 held together give 1 | 4 = 5.
    SetState((event.IsButtonDown(0) ? 1 : 0) | (event.IsButtonDown(1) ? 2 : 0) | (event.IsButtonDown(2) ? 4 : 0));
}

void CWidgetMouseButtonsState::OnMouseOverChanged()
{
    IWidgetBase* pWidget = m_Widget.Get();
    // Leaving without capture clears the mask, since a later release may go elsewhere. With
    // capture, a drag outside the widget keeps its buttons.
    if (pWidget && !pWidget->IsMouseOver() && !pWidget->HasCapture())
        SetState(0);
}

// CWidgetMouseWheelEventsWrapper

CWidgetMouseWheelEventsWrapper::CWidgetMouseWheelEventsWrapper(IWidgetBase* pWidget)
    : m_WheelListener(this, &CWidgetMouseWheelEventsWrapper::OnWheel), m_Widget(pWidget)
{
    if (pWidget)
        pWidget->GetMouseWheelEvent().AddListener(&m_WheelListener);
}

CWidgetMouseWheelEventsWrapper::~CWidgetMouseWheelEventsWrapper()
{
    if (IWidgetBase* pWidget = m_Widget.Get())
        pWidget->GetMouseWheelEvent().RemoveAllListeners(&m_WheelListener);
}

void CWidgetMouseWheelEventsWrapper::OnWheel(const IMouseWheelEvent& event)
{
    const int steps = event.GetDelta();
    // At most one of the two loops runs: a delta of 3 fires wheel-up three times, -2 fires
    // wheel-down twice, 0 fires nothing.
    for (int i = 0; i < steps; ++i)
        m_WheelUpEvent.Notify();
    for (int i = steps; i < 0; ++i)
        m_WheelDownEvent.Notify();
}

// CWidgetKeyEventsWrapper

namespace {

// Indexed directly by key code, so the order must follow the GUI::Keys values; a name inserted in
// the middle would shift the later ones.
constexpr const char* kWidgetKeyNames[CWidgetKeyEventsWrapper::kKeyNamesCount] = {
    "character", "Enter", "Space", "Tab", "Esc", "Shift", "Alt", "Cmd", "Ctrl", "ArrowUp",
    "ArrowDown", "ArrowLeft", "ArrowRight", "PgUp", "PgDn", "Insert", "Delete", "Backspace", "F1", "F2",
    "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "unknown"};

constexpr const char* kAllKeys = "all";

} // namespace

const char* CWidgetKeyEventsWrapper::GetKeyName(int code)
{
    return code >= 0 && code < kKeyNamesCount ? kWidgetKeyNames[code] : nullptr;
}

bool CWidgetKeyEventsWrapper::CKeysFilter::Accepts(const IKeyEvent& event)
{
    if (m_Keys == kAllKeys)
        return true;
    const int code = event.GetKey();
    CCharString name;
    // A typed character is matched by its UTF-8 text and a named key by its table entry, so the
    // list "a;Enter" takes both kinds.
    if (code == Vantry::GUI::Keys::kCharacter)
        Vantry::AppEngine::EncodeKeyCharacter(event.GetCharacter(), name);
    else if (code >= Vantry::GUI::Keys::kEnter && code <= Vantry::GUI::Keys::kF20)
        name = kWidgetKeyNames[code];
    return Vantry::Core::ContainsWord(name.GetString(), m_Keys.GetString(), ';');
}

CWidgetKeyEventsWrapper::CWidgetKeyEventsWrapper(IWidgetBase* pWidget, const char* pHandledKeys, bool release)
    : m_KeyListener(this, &CWidgetKeyEventsWrapper::OnKey)
    , m_Key(Vantry::GUI::Keys::kUnknown)
    , m_Widget(pWidget)
    , m_bRelease(release)
{
    const CCharString keys(pHandledKeys);
    // The filter must exist before the listener is added, because GetProvider hands it to the
    // widget.
    if (keys != kAllKeys)
        m_pFilter = new CKeysFilter(keys.GetString());
    if (pWidget)
        GetProvider(*pWidget)->AddListener(&m_KeyListener);
}

CWidgetKeyEventsWrapper::~CWidgetKeyEventsWrapper()
{
    // The listener goes before the filter: the widget's key table keeps the filter while its
    // entry has listeners.
    if (IWidgetBase* pWidget = m_Widget.Get())
        GetProvider(*pWidget)->RemoveAllListeners(&m_KeyListener);
    delete m_pFilter;
}

// Subscribing and unsubscribing both go through here, so the release flag and filter must not
// change in between, or removal would look at a different event.
Vantry::Core::TIArgEventProvider<const IKeyEvent&>* CWidgetKeyEventsWrapper::GetProvider(IWidgetBase& widget)
{
    return m_bRelease ? &widget.GetKeyUpEvent(m_pFilter) : &widget.GetKeyDownEvent(m_pFilter);
}

void CWidgetKeyEventsWrapper::OnKey(const IKeyEvent& event)
{
    const int code = event.GetKey();
    CCharString characters;
    if (code == Vantry::GUI::Keys::kCharacter)
        Vantry::AppEngine::EncodeKeyCharacter(event.GetCharacter(), characters);
    // Other keys have empty text, so going from a typed "a" to Enter changes both values. Both are
    // stored before the first notification, so a key-changed handler reads text that belongs to
    // the new key.
    const bool codeChanged = code != m_Key;
    const bool charactersChanged = characters != m_Characters;
    m_Key = code;
    m_Characters = characters;
    if (codeChanged)
        m_KeyChangedEvent.Notify();
    if (charactersChanged)
        m_CharactersChangedEvent.Notify();
    // Fires after the state is updated, once per repeat; pressing the same key again reaches
    // listeners through this event alone.
    const int repeats = event.GetRepeatCount();
    for (int i = 0; i < repeats; ++i)
        m_KeyEvent.Notify();
}
