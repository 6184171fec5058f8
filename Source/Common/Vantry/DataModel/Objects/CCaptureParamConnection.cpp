/*
 * Keeps two params in step while enabled: a change of either is mapped through the response curve,
 * or back through its inverse, and written to the other, and capture gestures are passed on as
 * well. Value transfers go through Propagate, where a depth count stops a write from echoing back.
 * The last values record where both sides stood after a transfer, which difference mode needs.
 * Replacing a param disables the connection first, so that listeners and open gestures are cleared
 * from the old one.
 */
#include "Vantry/DataModel/Objects/CCaptureParamConnection.h"

#include "Vantry/DataModel/Objects/ParamLinkMapping.h"
#include "Vantry/Math/EParamValueCurve.h"

namespace Vantry::DataModel::Objects {

CCaptureParamConnection::CCaptureParamConnection(ICaptureParam* pSecond, ICaptureParam* pFirst)
    : m_pFirst(pFirst), m_pSecond(pSecond)
{
    Math::GetResponseCurveFunctions(Math::eParamValueCurveLinear, m_pCurve, m_pInverseCurve);
}

CCaptureParamConnection::~CCaptureParamConnection()
{
    // Reaches into both params to remove listeners and end gestures, so they must still exist
    // here.
    SetEnabled(false);
}

bool CCaptureParamConnection::IsEnabled() const
{
    return m_bEnabled;
}

Core::IEventProvider& CCaptureParamConnection::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CCaptureParamConnection::SetEnabled(bool enable)
{
    const bool changed = enable != m_bEnabled;
    // With a param missing nothing is subscribed, yet the flag is still stored below. The param
    // setters build on this: once the second pointer arrives, their off and on switch subscribes
    // both.
    if (m_pFirst != nullptr && m_pSecond != nullptr && changed)
    {
        if (enable)
        {
            // A gesture already under way sent its begin event before the listener was there, so
            // it is passed on by hand.
            if (m_pFirst->IsCapturing())
                OnFirstBeginCapture();
            Subscribe(*m_pFirst, m_FirstValueListener, m_FirstBeginListener, m_FirstEndListener);
            // When the first param is capturing, the second may be capturing only because of the
            // call above, and that must not be sent back.
            if (!m_pFirst->IsCapturing() && m_pSecond->IsCapturing())
                OnSecondBeginCapture();
            Subscribe(*m_pSecond, m_SecondValueListener, m_SecondBeginListener, m_SecondEndListener);
            m_bEnabled = true;
            // Read before the first transfer, so in difference mode that transfer sees no movement
            // and adds nothing to the second param.
            m_lastFirstValue = m_pFirst->GetValue();
            m_lastSecondValue = m_pSecond->GetValue();
            OnFirstValueChanged();
        }
        else
        {
            Unsubscribe(*m_pSecond, m_SecondValueListener, m_SecondBeginListener, m_SecondEndListener);
            Unsubscribe(*m_pFirst, m_FirstValueListener, m_FirstBeginListener, m_FirstEndListener);
            // The real end event can no longer arrive, so a passed-on gesture is ended here;
            // otherwise the other param would stay in capture. The listeners are already off, so
            // this does not come back as an event.
            if (m_bFirstGesturePassedOn)
                OnFirstEndCapture();
            if (m_bSecondGesturePassedOn)
                OnSecondEndCapture();
        }
    }
    m_bEnabled = enable;
    if (changed)
        m_EnableChangedEvent.Notify();
}

void CCaptureParamConnection::Pause(bool paused)
{
    if (paused == m_bPaused)
        return;
    m_bPaused = paused;
    if (!paused && m_bEnabled)
    {
        // Changes made during the pause were dropped in Propagate. Switching off and on takes
        // fresh last values and, outside difference mode, brings the second param back to the
        // first.
        SetEnabled(false);
        SetEnabled(true);
    }
}

void CCaptureParamConnection::Disconnect()
{
    SetFirstParam(nullptr);
    SetSecondParam(nullptr);
}

void CCaptureParamConnection::SetReverse(bool reverse)
{
    if (reverse == m_bReverse)
        return;
    m_bReverse = reverse;
    if (m_bEnabled)
        OnFirstValueChanged();
    m_ReverseChangedEvent.Notify();
}

bool CCaptureParamConnection::IsReverse() const
{
    return m_bReverse;
}

Core::IEventProvider& CCaptureParamConnection::GetReverseChangedEvent() const
{
    return m_ReverseChangedEvent;
}

void CCaptureParamConnection::SetFirstParam(ICaptureParam* pParam)
{
    const bool enabled = m_bEnabled;
    // Must come before the pointer changes, because unsubscribing works on the old param.
    SetEnabled(false);
    m_pFirst = pParam;
    SetEnabled(enabled);
}

void CCaptureParamConnection::SetSecondParam(ICaptureParam* pParam)
{
    const bool enabled = m_bEnabled;
    SetEnabled(false);
    m_pSecond = pParam;
    SetEnabled(enabled);
}

void CCaptureParamConnection::SetResponseCurve(int kind)
{
    Math::GetResponseCurveFunctions(kind, m_pCurve, m_pInverseCurve);
    if (m_bEnabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetDiffMode(bool diffMode)
{
    if (diffMode == m_bDiffMode)
        return;
    m_bDiffMode = diffMode;
    // Difference mode keeps whatever offset exists, so only leaving it realigns the second param.
    if (m_bEnabled && !diffMode)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetNormalized(bool normalized)
{
    if (normalized == m_bNormalized)
        return;
    m_bNormalized = normalized;
    if (m_bEnabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetConstrained(bool constrained)
{
    m_bConstrained = constrained;
}

void CCaptureParamConnection::OnFirstBeginCapture()
{
    // Notes that the second param is owed an EndCapture, which SetEnabled pays if the connection
    // is switched off first.
    m_bFirstGesturePassedOn = true;
    if (m_pSecond != nullptr)
        m_pSecond->BeginCapture();
}

void CCaptureParamConnection::OnFirstValueChanged()
{
    Propagate(m_pFirst, m_pSecond, m_lastFirstValue);
}

void CCaptureParamConnection::OnFirstEndCapture()
{
    m_bFirstGesturePassedOn = false;
    if (m_pSecond != nullptr)
        m_pSecond->EndCapture();
}

void CCaptureParamConnection::OnSecondBeginCapture()
{
    m_bSecondGesturePassedOn = true;
    if (m_pFirst != nullptr)
        m_pFirst->BeginCapture();
}

void CCaptureParamConnection::OnSecondValueChanged()
{
    Propagate(m_pSecond, m_pFirst, m_lastSecondValue);
}

void CCaptureParamConnection::OnSecondEndCapture()
{
    m_bSecondGesturePassedOn = false;
    if (m_pFirst != nullptr)
        m_pFirst->EndCapture();
}

void CCaptureParamConnection::Subscribe(ICaptureParam& param, Core::ICommand& value, Core::ICommand& begin,
    Core::ICommand& end)
{
    // Removing first keeps a single registration for each listener, even when it was already
    // subscribed.
    Unsubscribe(param, value, begin, end);
    param.GetValueChangedEvent().AddListener(&value);
    param.GetBeginCaptureEvent().AddListener(&begin);
    param.GetEndCaptureEvent().AddListener(&end);
}

void CCaptureParamConnection::Unsubscribe(ICaptureParam& param, Core::ICommand& value, Core::ICommand& begin,
    Core::ICommand& end)
{
    param.GetValueChangedEvent().RemoveAllListeners(&value);
    param.GetBeginCaptureEvent().RemoveAllListeners(&begin);
    param.GetEndCaptureEvent().RemoveAllListeners(&end);
}

void CCaptureParamConnection::Propagate(ICaptureParam* pFrom, ICaptureParam* pTo, double last)
{
    if (m_bPaused)
        return;
    const int outer = m_depth++;
    const bool constrainedAbsolute = m_bConstrained && !m_bDiffMode;
    // The write below fires the target's event, which re-enters with outer at 1 and is normally
    // dropped. Constrained absolute mode lets it through, so that the source follows what the
    // target accepted.
    if ((outer == 0 || constrainedAbsolute) && pFrom != nullptr && pTo != nullptr)
    {
        const double value = pFrom->GetValue();
        if (m_bDiffMode)
        {
            // Adds the mapped movement to the target: if the mapped value goes from 4 to 6 and the
            // target stands at 10, it moves to 12 before the clamp.
            const double moved = Map(*pFrom, *pTo, value) - Map(*pFrom, *pTo, last) + pTo->GetValue();
            pTo->SetValue(ClampToLinkRange(moved, pTo->GetInfo()));
        }
        else
        {
            const double mapped = Map(*pFrom, *pTo, value);
            pTo->SetValue(mapped);
            const double taken = pTo->GetValue();
            // The target may store something else than it was given, for example 10 for a mapped
            // 12; the source is then set from that 10. Only the outermost call does this, which
            // bounds the recursion. The 0.0 is not read, as last counts only in difference mode.
            if (!ParamFloatEquals()(mapped, taken) && m_bConstrained && m_depth <= 1)
                Propagate(pTo, pFrom, 0.0);
        }
        // Both sides are refreshed, including the one just written, so the next difference does
        // not count this movement again.
        if (m_pFirst != nullptr)
            m_lastFirstValue = m_pFirst->GetValue();
        if (m_pSecond != nullptr)
            m_lastSecondValue = m_pSecond->GetValue();
    }
    --m_depth;
}

double CCaptureParamConnection::Map(const ICaptureParam& from, const ICaptureParam& to, double x) const
{
    const SParamLinkMapping mapping{m_pCurve, m_bNormalized, m_bReverse};
    // The direction is told by address: the first param maps forward and the other one through the
    // inverse curve.
    if (&from == m_pFirst)
        return MapParamLinkValue(mapping, x, from.GetInfo(), to.GetInfo());
    return UnmapParamLinkValue(mapping, m_pInverseCurve, x, from.GetInfo(), to.GetInfo());
}

} // namespace Vantry::DataModel::Objects
