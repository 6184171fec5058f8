#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/MuxFunctions.h"
#include "Vantry/DataModel/TMultipleCaptureObjectLink.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Objects {

// Combines the values of its source params with a combination function, passes the result
// through a transfer function (the identity unless a formula or response curve is set),
// optionally in normalised positions and reversed, and writes it into every target. An
// update can be limited to a trigger range of the source values.
class CMultipleCaptureParamLink : public TMultipleCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
                                  public virtual IReverse
{
public:
    CMultipleCaptureParamLink();
    ~CMultipleCaptureParamLink() override;

    // A source change outside the trigger range writes nothing; a full update writes only
    // the targets whose own value lies outside it. Without a combination function nothing
    // is written.
    void UpdateTargets(const IConstCaptureParam* pChanged) override;

    // Null: nothing is written.
    void SetMuxFunction(MuxFunction function);
    // The direct function of the kind's response-curve pair, shared.
    void SetResponseCurve(int kind);
    // Null means the identity. Updates the targets (unless trigger on modify), enabled or not.
    void SetFormula(const Math::IFunction* pFunction, bool owned);
    void SetNormalized(bool normalized);
    void SetReverse(bool reverse) override;
    bool IsReverse() const override;
    Core::IEventProvider& GetReverseChangedEvent() const override;
    // The trigger setters only store.
    void SetTriggerMin(double min);
    void SetTriggerMax(double max);
    void EnableTriggerMin(bool enable);
    void EnableTriggerMax(bool enable);

    MuxFunction GetMuxFunction() const { return m_MuxFunction; }
    bool IsNormalized() const { return m_bNormalized; }

private:
    class CSourcesIterator;

    double CombineSources() const;
    // The value (its position in normalised mode) lies within the enabled trigger bounds.
    bool IsInTriggerRange(const IConstCaptureParam& param) const;
    void UpdateIfWritable();

    Core::TOwnership<const Math::IFunction> m_Function;
    bool m_bReverse = false;
    MuxFunction m_MuxFunction = &MuxMax;
    mutable Core::CEventProvider m_ReverseChangedEvent;
    bool m_bNormalized = false;
    double m_triggerMin = 0.0;
    double m_triggerMax = 0.0;
    bool m_bTriggerMinOn = false;
    bool m_bTriggerMaxOn = false;
};

} // namespace Vantry::DataModel::Objects
