#pragma once

#include "Vantry/DataModel/Objects/CCaptureValueAtPoint.h"

namespace Vantry::DataModel::Objects {

// A read-only param: a curve evaluated at the value of another param. Its description is a
// copy of the curve's y axis. The sources are not owned; their owner disconnects this
// object before they go away.
class CCaptureCurveValueParam : public CCaptureValueAtPoint
{
public:
    explicit CCaptureCurveValueParam(const IConstCaptureCurve* pCurve = nullptr,
        const IConstCaptureParam* pXParam = nullptr);
    ~CCaptureCurveValueParam() override;

    // Detaches from both sources.
    void Disconnect() override;
    // The curve at the x param's value; the description's default without either.
    double GetValue() const override;

    void SetCurve(const IConstCaptureCurve* pCurve);
    void SetXParam(const IConstCaptureParam* pXParam);
    const IConstCaptureCurve* GetCurve() const { return m_pCurve; }
    const IConstCaptureParam* GetXParam() const { return m_pXParam; }

protected:
    void OnFunctionInfoChanged() override;

private:
    const IConstCaptureCurve* m_pCurve = nullptr;
    const IConstCaptureParam* m_pXParam = nullptr;
    CSource m_CurveSource{*this};
    CSource m_XSource{*this};
};

} // namespace Vantry::DataModel::Objects
