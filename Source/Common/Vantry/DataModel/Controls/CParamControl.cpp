/*
 * Writes edits into a param as positions and leaves the shown position to the base viewer, which
 * follows the param's value. The param is held twice, writable here and const in the base;
 * connecting and disconnecting change the writable pointer first, so an observer called by the
 * base already gets the new param from GetParam. Fine mode works through the inherited steps
 * count.
 */
#include "Vantry/DataModel/Controls/CParamControl.h"

#include <climits>
#include <cmath>

namespace Vantry::DataModel::Controls {

CParamControl::CParamControl(Objects::ICaptureParam* pParam)
    : CBaseParamViewer(pParam), m_pParam(pParam)
{
}

CParamControl::~CParamControl()
{
    m_pParam = nullptr;
}

void CParamControl::SetEnabled(bool enabled)
{
    m_Enable.SetEnabled(enabled);
}

bool CParamControl::IsEnabled() const
{
    return m_Enable.IsEnabled();
}

Core::IEventProvider& CParamControl::GetEnableChangedEvent() const
{
    return m_Enable.GetEnableChangedEvent();
}

void CParamControl::Connect(Objects::ICaptureParam& param)
{
    ConnectParam(&param);
}

void CParamControl::BeginCapture()
{
    if (!SetCapturing(true))
        return;
    NotifyBeginCapture();
    if (m_pParam != nullptr)
        m_pParam->BeginCapture();
}

void CParamControl::SetPosition(double position)
{
    if (!m_Enable.IsEnabled() || m_pParam == nullptr)
        return;
    // The negated test also catches NaN, which becomes 0.
    if (!(position >= 0.0))
        position = 0.0;
    else if (position > 1.0)
        position = 1.0;
    m_pParam->SetValue(PositionToValue(position));
}

void CParamControl::ResetToDefault()
{
    if (!m_Enable.IsEnabled() || m_pParam == nullptr)
        return;
    // The default is written as a value, without a trip through positions, so the viewer's steps
    // do not round it.
    m_pParam->SetValue(m_pParam->GetInfo().GetDefault());
}

void CParamControl::EndCapture()
{
    if (!SetCapturing(false))
        return;
    if (m_pParam != nullptr)
        m_pParam->EndCapture();
    NotifyEndCapture();
}

Objects::ICaptureParam* CParamControl::GetParam() const
{
    return m_pParam;
}

double CParamControl::GetPageStepFactor() const
{
    return kPageStepFactor;
}

void CParamControl::SetFineMode(bool fine)
{
    if (fine == m_bFineMode)
        return;
    m_bFineMode = fine;
    const int count = GetStepsCount();
    // A count of -1 means no steps to multiply, so only the flag changes.
    if (count == -1)
        return;
    if (fine)
    {
        // Intervals are multiplied, not steps: 11 steps with factor 10 have 10 intervals, which
        // become 100 and so 101 steps. The product is a double because it can exceed INT_MAX.
        const double fineCount = static_cast<double>(m_nFineFactor) * (count - 1.0) + 1.0;
        const int wanted = fineCount >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(fineCount);
        SetStepsCount(wanted);
        // An integer param caps the count at its number of values; if the finer count is not
        // accepted, the old one returns and fine mode stays off.
        if (GetStepsCount() != wanted)
        {
            SetStepsCount(count);
            m_bFineMode = false;
        }
    }
    else
        StoreStepsCount((count - 1) / m_nFineFactor + 1);
}

bool CParamControl::IsFineMode() const
{
    return m_bFineMode;
}

void CParamControl::SetFineFactor(int factor)
{
    if (factor < 1)
        factor = 1;
    if (factor == m_nFineFactor)
        return;
    if (!m_bFineMode)
    {
        m_nFineFactor = factor;
        return;
    }
    // Leaving fine mode divides by the factor that entering multiplied by, so the old factor must
    // stay in place until this call is done.
    SetFineMode(false);
    m_nFineFactor = factor;
    SetFineMode(true);
}

int CParamControl::GetFineFactor() const
{
    return m_nFineFactor;
}

Core::ICapture& CParamControl::GetParamCapture() const
{
    return GetParamCaptureMirror();
}

void CParamControl::Disconnect()
{
    m_pParam = nullptr;
    CBaseParamViewer::Disconnect();
}

void CParamControl::ConnectParam(Objects::ICaptureParam* pParam)
{
    m_pParam = pParam;
    CBaseParamViewer::ConnectParam(pParam);
}

} // namespace Vantry::DataModel::Controls
