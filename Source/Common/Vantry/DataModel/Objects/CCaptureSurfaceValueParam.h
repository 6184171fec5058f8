#pragma once

#include "Vantry/DataModel/Objects/CCaptureValueAtPoint.h"

namespace Vantry::DataModel::Objects {

// A read-only param: a surface evaluated at the values of two params. Its description is a
// copy of the surface's z axis. The sources are not owned; their owner disconnects this
// object before they go away.
class CCaptureSurfaceValueParam : public CCaptureValueAtPoint
{
public:
    explicit CCaptureSurfaceValueParam(const IConstCaptureSurface* pSurface = nullptr,
        const IConstCaptureParam* pXParam = nullptr, const IConstCaptureParam* pYParam = nullptr);
    ~CCaptureSurfaceValueParam() override;

    // Detaches from every source.
    void Disconnect() override;
    // The surface at (x, y); the description's default without any of the three.
    double GetValue() const override;

    void SetSurface(const IConstCaptureSurface* pSurface);
    void SetXParam(const IConstCaptureParam* pXParam);
    void SetYParam(const IConstCaptureParam* pYParam);
    const IConstCaptureSurface* GetSurface() const { return m_pSurface; }
    const IConstCaptureParam* GetXParam() const { return m_pXParam; }
    const IConstCaptureParam* GetYParam() const { return m_pYParam; }

protected:
    void OnFunctionInfoChanged() override;

private:
    const IConstCaptureSurface* m_pSurface = nullptr;
    const IConstCaptureParam* m_pXParam = nullptr;
    const IConstCaptureParam* m_pYParam = nullptr;
    CSource m_SurfaceSource{*this};
    CSource m_XSource{*this};
    CSource m_YSource{*this};
};

} // namespace Vantry::DataModel::Objects
