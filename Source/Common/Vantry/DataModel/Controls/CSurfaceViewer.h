#pragma once

#include "Vantry/DataModel/Controls/ISurfaceViewer.h"
#include "Vantry/DataModel/Controls/TFunctionViewer.h"

namespace Vantry::DataModel::Controls {

// The control logic of surface colour maps: follows one surface and answers where its value
// lies on the z axis at positions along x and y.
class CSurfaceViewer : public TFunctionViewer<ISurfaceViewer, Objects::IConstCaptureSurface, 3>
{
public:
    explicit CSurfaceViewer(const Objects::IConstCaptureSurface* pSurface = nullptr);
    ~CSurfaceViewer() override;

    IParamViewerConfig& GetXConfig() override;
    const IParamViewerConfig& GetXConfig() const override;
    IParamViewerConfig& GetYConfig() override;
    const IParamViewerConfig& GetYConfig() const override;
    IParamViewerConfig& GetZConfig() override;
    const IParamViewerConfig& GetZConfig() const override;
    // 0 without a surface.
    double GetPositionAt(bool clamp, double xPosition, double yPosition) const override;
    const Objects::IConstCaptureSurface* GetSurface() const override;

    // Follows the surface (null: nothing).
    void ConnectSurface(const Objects::IConstCaptureSurface* pSurface);

protected:
    void ConnectFollowed(const Objects::IConstCaptureSurface* pSurface) override;
};

} // namespace Vantry::DataModel::Controls
