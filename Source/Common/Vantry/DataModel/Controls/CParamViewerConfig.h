#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"

namespace Vantry::DataModel::Controls {

// The position mapping of a control over one param description, which it follows: every
// change of the description re-derives the range and the steps count.
//
// Step counts are computed in 64 bits: a type's count that does not fit a 32-bit int is
// unlimited, and multiplied counts saturate at INT_MAX.
class CParamViewerConfig : public virtual IParamViewerConfig, public virtual Core::IDisconnect
{
public:
    // Follows the description when one is given (see ConnectInfo).
    explicit CParamViewerConfig(const Objects::IConstParamInfo* pInfo = nullptr);
    ~CParamViewerConfig() override;
    CParamViewerConfig(const CParamViewerConfig&) = delete;
    CParamViewerConfig& operator=(const CParamViewerConfig&) = delete;

    void SetReverse(bool reverse) override;
    bool IsReverse() const override;
    Core::IEventProvider& GetReverseChangedEvent() const override;

    const Objects::IConstParamInfo* GetParamInfo() const override;
    void SetResponseCurve(Math::EParamValueCurve curve) override;
    void SetResponseCurveFunctions(const Math::IFunction* pCurve, const Math::IFunction* pInverse) override;
    void SetExponential(bool exponential) override;
    void SetUseParameterCurve(bool use) override;
    void SetZoom(double zoom) override;
    double GetZoom() const override;
    // Not a number or an infinity is ignored: it would make every position not a number.
    void SetZoomOffset(double offset) override;
    double GetZoomOffset() const override;
    void SetPositionsZoomEnabled(bool enabled) override;
    bool IsPositionsZoomEnabled() const override;
    void SetPositionsZoomBaseFactor(int factor) override;
    void SetMaxPositionsZoom(int maximum) override;
    void SetStepsCount(int count) override;
    int GetStepsCount() const override;
    int GetEffectiveStepsCount() const override;
    double GetZoomedStepsCount() const override;
    void ResetStepsCount() override;
    double GetDefaultPosition(bool clamp) const override;
    double GetStartPosition(bool clamp) const override;
    double GetEndPosition(bool clamp) const override;
    double ValueToPosition(bool clamp, double value) const override;
    double PositionToValue(double position) const override;
    // ValueToPosition and PositionToValue at count points, the configuration read once;
    // the output may be the input.
    void ValuesToPositions(bool clamp, const double* pValues, double* pPositions, int count) const;
    void PositionsToValues(const double* pPositions, double* pValues, int count) const;
    // Everything PositionsToValues reads: two equal mappings give the same values for the same
    // positions, so that their values can be kept while the mapping stays.
    struct SValueMapping
    {
        const Objects::IConstParamInfo* pInfo = nullptr;
        const void* pMapper = nullptr;
        const Math::IFunction* pCurve = nullptr;
        unsigned int type = 0;
        int steps = 0;
        bool exponential = false;
        bool reverse = false;
        double min = 0, max = 0, logRatio = 0, zoomTerm = 0, invZoom = 0, infoMin = 0, infoMax = 0;
        bool operator==(const SValueMapping&) const = default;
    };
    SValueMapping GetValueMapping() const;
    Core::IEventProvider& GetChangedEvent() const override;
    Core::IEventProvider& GetZoomChangedEvent() const override;
    Core::IEventProvider& GetZoomOffsetChangedEvent() const override;
    Core::IEventProvider& GetParamInfoConnectedEvent() const override;

    // Stops following the description; no event.
    void Disconnect() override;
    // Stores the count as the description's type allows; no event.
    virtual void StoreStepsCount(int count);

    // Follows the description (null only stops following): re-derives from it and fires the
    // changed and the param-description-connected events.
    void ConnectInfo(const Objects::IConstParamInfo* pInfo);
    // Re-derives the range and the steps count from the description; fires the changed event.
    void UpdateFromInfo();

    bool IsExponential() const { return m_bExponential; }
    bool IsUseParameterCurve() const { return m_bUseParameterCurve; }
    int GetPositionsZoomBaseFactor() const { return static_cast<int>(m_positionsZoomBaseFactor); }
    int GetMaxPositionsZoom() const { return static_cast<int>(m_maxPositionsZoom); }
    const Math::IFunction* GetResponseCurveFunction() const { return m_pCurve; }
    const Math::IFunction* GetInverseResponseCurveFunction() const { return m_pInverseCurve; }
    // The factor the positions zoom multiplies the steps with (at least 1).
    double GetPositionsZoomFactor() const { return m_positionsZoomFactor; }

private:
    // The count the description's type allows; false when the type limits nothing (no
    // description, real and other types) or the count does not fit a 32-bit int.
    struct STypeStepsCount
    {
        bool bRestricted;
        bool bFits;
        int count;
    };
    STypeStepsCount GetTypeStepsCount() const;
    int EffectiveStepsCount() const;
    void UpdatePositionsZoomFactor();
    void UpdateRange();

    int m_nStepsCount = -1;
    bool m_bReverse = false;
    bool m_bExponential = false;
    const Objects::IConstParamInfo* m_pInfo = nullptr;
    // Observers subscribe through const paths; the lists are not part of the configuration.
    mutable Core::CEventProvider m_ReverseChangedEvent;
    mutable Core::CEventProvider m_ZoomChangedEvent;
    mutable Core::CEventProvider m_ZoomOffsetChangedEvent;
    mutable Core::CEventProvider m_ChangedEvent;
    mutable Core::CEventProvider m_ParamInfoConnectedEvent;
    const Math::IFunction* m_pCurve = nullptr;
    const Math::IFunction* m_pInverseCurve = nullptr;
    double m_zoom = 1.0;
    double m_zoomOffset = 0.0;
    double m_positionsZoomBaseFactor = 1.0;
    double m_maxPositionsZoom = -1.0;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_invRange = 0.0;
    double m_invLogRatio = 0.0;
    double m_ratio = 1.0;
    // ln of the ratio: minimum × ratio^y is computed as minimum × exp(y × ln ratio).
    double m_logRatio = 0.0;
    double m_zoomTerm = 0.0;
    double m_invZoom = 1.0;
    // Derived from the zoom and the positions-zoom settings.
    double m_positionsZoomFactor = 1.0;
    Core::TCommand<CParamViewerConfig> m_InfoListener{this, &CParamViewerConfig::UpdateFromInfo};
    bool m_bPositionsZoomEnabled = false;
    bool m_bUseParameterCurve = true;
    // The response curve is the library's identity pair.
    bool m_bLinearCurve = true;
};

} // namespace Vantry::DataModel::Controls
