#pragma once

#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/Controls/TFunctionViewer.h"

#include <vector>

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
    // The values of the last positions asked for are kept while the x mapping stays: a graph
    // asks for the same positions on every redraw.
    void GetXValuesAt(const double* pXPositions, double* pXValues, int count) const override;
    void GetPositionsOfXValues(bool clamp, const double* pXValues, double* pPositions, int count) const override;
    void GetLargestPositionsOfXValues(bool clamp, const double* pXValues, const double* pXBounds, double* pPositions,
                                      int count) const override;

    // Follows the curve (null: nothing); fires the changed event once more after connecting.
    void ConnectCurve(const Objects::IConstCaptureCurve* pCurve);

protected:
    void ConnectFollowed(const Objects::IConstCaptureCurve* pCurve) override;

private:
    bool m_bVertical = false;
    mutable CParamViewerConfig::SValueMapping m_KeptXMapping;
    mutable std::vector<double> m_KeptXPositions;
    mutable std::vector<double> m_KeptXValues;
};

} // namespace Vantry::DataModel::Controls
