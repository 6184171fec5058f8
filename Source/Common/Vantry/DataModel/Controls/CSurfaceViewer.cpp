/*
 * Turns an x and a y position into a z position: two axis configurations give the values, the
 * surface is evaluated there, and the third configuration maps the result back. The constructor
 * and ConnectFollowed both go through ConnectSurface.
 */
#include "Vantry/DataModel/Controls/CSurfaceViewer.h"

namespace Vantry::DataModel::Controls {

namespace {

// Indices into the base's configurations; they must stay below its template argument, 3.
constexpr int kX = 0;
constexpr int kY = 1;
constexpr int kZ = 2;

} // namespace

CSurfaceViewer::CSurfaceViewer(const Objects::IConstCaptureSurface* pSurface)
{
    ConnectSurface(pSurface);
}

CSurfaceViewer::~CSurfaceViewer() = default;

IParamViewerConfig& CSurfaceViewer::GetXConfig()
{
    return GetConfig(kX);
}

const IParamViewerConfig& CSurfaceViewer::GetXConfig() const
{
    return GetConfig(kX);
}

IParamViewerConfig& CSurfaceViewer::GetYConfig()
{
    return GetConfig(kY);
}

const IParamViewerConfig& CSurfaceViewer::GetYConfig() const
{
    return GetConfig(kY);
}

IParamViewerConfig& CSurfaceViewer::GetZConfig()
{
    return GetConfig(kZ);
}

const IParamViewerConfig& CSurfaceViewer::GetZConfig() const
{
    return GetConfig(kZ);
}

double CSurfaceViewer::GetPositionAt(bool clamp, double xPosition, double yPosition) const
{
    const Objects::IConstCaptureSurface* pSurface = GetObject();
    if (pSurface == nullptr)
        return 0.0;
    // The qualified calls bind statically and skip virtual dispatch, so an override of these
    // conversions in a class derived from CParamViewerConfig would not run here.
    const double x = GetConfig(kX).CParamViewerConfig::PositionToValue(xPosition);
    const double y = GetConfig(kY).CParamViewerConfig::PositionToValue(yPosition);
    // The clamp flag reaches only the z conversion; x and y are converted without it.
    return GetConfig(kZ).CParamViewerConfig::ValueToPosition(clamp, pSurface->GetValue().GetValue(x, y));
}

const Objects::IConstCaptureSurface* CSurfaceViewer::GetSurface() const
{
    return GetObject();
}

void CSurfaceViewer::ConnectSurface(const Objects::IConstCaptureSurface* pSurface)
{
    ConnectObject(pSurface);
}

void CSurfaceViewer::ConnectFollowed(const Objects::IConstCaptureSurface* pSurface)
{
    ConnectSurface(pSurface);
}

} // namespace Vantry::DataModel::Controls
