/*
 * Turns the value of a followed param into a position and tells observers when that position
 * moves. The param's value-changed event runs Update, while the configuration's changed event,
 * which also fires when a description is connected, runs UpdatePosition directly. Both end in one
 * comparison with the stored position, so observers hear of moves and not of every value. The
 * param's begin and end events drive only the capture mirror, which is separate from the viewer's
 * own capturing flag.
 */
#include "Vantry/DataModel/Controls/CBaseParamViewer.h"

#include <cmath>

namespace Vantry::DataModel::Controls {

CBaseParamViewer::CBaseParamViewer(const Objects::IConstCaptureParam* pParam)
{
    GetChangedEvent().AddListener(&m_UpdatePositionCommand);
    ConnectParam(pParam);
}

CBaseParamViewer::~CBaseParamViewer()
{
    RemoveParamListeners();
    m_pParam = nullptr;
    ConnectInfo(nullptr);
    GetChangedEvent().RemoveAllListeners(&m_UpdatePositionCommand);
}

void CBaseParamViewer::Disconnect()
{
    RemoveParamListeners();
    m_pParam = nullptr;
    ConnectInfo(nullptr);
}

Core::IEventProvider& CBaseParamViewer::GetValueChangedEvent() const
{
    return m_ValueChangedEvent;
}

const Objects::IConstCaptureParam* CBaseParamViewer::GetConstParam() const
{
    return m_pParam;
}

double CBaseParamViewer::GetPosition() const
{
    return m_position;
}

const Core::IConstCapture& CBaseParamViewer::GetParamCapture() const
{
    return m_ParamCapture;
}

void CBaseParamViewer::Update()
{
    UpdatePosition();
}

Core::IEventProvider& CBaseParamViewer::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

Core::IEventProvider& CBaseParamViewer::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CBaseParamViewer::IsCapturing() const
{
    return m_bCapturing;
}

void CBaseParamViewer::UpdatePosition()
{
    if (m_pParam == nullptr)
        return;
    const double position = ValueToPosition(true, m_pParam->GetValue());
    // Two values that round to the same step notify nobody: on a linear range of 0 to 1 with 3
    // steps, 0.51 and 0.52 both give 0.5.
    if (std::isnan(position) || position == m_position)
        return;
    m_position = position;
    m_ValueChangedEvent.Notify();
}

void CBaseParamViewer::ConnectParam(const Objects::IConstCaptureParam* pParam)
{
    // Must run before m_pParam changes, because it finds the old param's events through that
    // member.
    RemoveParamListeners();
    m_pParam = pParam;
    if (pParam == nullptr)
    {
        ConnectInfo(nullptr);
        return;
    }
    pParam->GetValueChangedEvent().AddListener(&m_UpdateCommand);
    pParam->GetBeginCaptureEvent().AddListener(&m_BeginParamCaptureCommand);
    pParam->GetEndCaptureEvent().AddListener(&m_EndParamCaptureCommand);
    ConnectInfo(&pParam->GetInfo());
    UpdatePosition();
}

bool CBaseParamViewer::SetCapturing(bool capturing)
{
    // The result lets a caller drop a repeated begin or end, as CParamControl does.
    if (capturing == m_bCapturing)
        return false;
    m_bCapturing = capturing;
    return true;
}

void CBaseParamViewer::RemoveParamListeners()
{
    if (m_pParam == nullptr)
        return;
    m_pParam->GetValueChangedEvent().RemoveAllListeners(&m_UpdateCommand);
    m_pParam->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginParamCaptureCommand);
    m_pParam->GetEndCaptureEvent().RemoveAllListeners(&m_EndParamCaptureCommand);
}

} // namespace Vantry::DataModel::Controls
