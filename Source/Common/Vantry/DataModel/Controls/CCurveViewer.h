#pragma once

#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/Controls/TFunctionViewer.h"

namespace Vantry::DataModel::Controls {

// The control logic of curve graphs, grids, rulers and XY curves: follows one curve and
// answers where its value lies on the y axis at a position along x.
class CCurveViewer : public TFunctionViewer<ICurveViewer, Objects::IConstCaptureCurve, 2>
{
public:
    explicit CCurveViewer(const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CCurveViewer() override;

    // Fires the configuration-changed event, then the changed event, on a change.
    void SetVertical(bool vertical) override;
    bool IsVertical() const override;
    IParamViewerConfig& GetXConfig() override;
    const IParamViewerConfig& GetXConfig() const override;
    IParamViewerConfig& GetYConfig() override;
    const IParamViewerConfig& GetYConfig() const override;
    const Objects::IConstCaptureCurve* GetCurve() const override;
    // Without a curve: the y axis's default position, clamped.
    double GetPositionAt(bool clamp, double xPosition) const override;
    void GetPositionsAt(bool clamp, const double* pXPositions, double* pPositions, int count) const override;
    void GetXValuesAt(const double* pXPositions, double* pXValues, int count) const override;
    void GetPositionsOfXValues(bool clamp, const double* pXValues, double* pPositions, int count) const override;

    // Follows the curve (null: nothing); fires the changed event once more after connecting.
    void ConnectCurve(const Objects::IConstCaptureCurve* pCurve);

protected:
    void ConnectFollowed(const Objects::IConstCaptureCurve* pCurve) override;

private:
    bool m_bVertical = false;
};

} // namespace Vantry::DataModel::Controls
