#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectLink.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Objects {

// Writes a param's value into another param through a transfer function (the identity
// unless a formula or a response curve is set), optionally through the normalised positions
// of both ranges, reversed, or relatively (the target moves by the change of the mapped
// source value, clamped to its range). A change of the target's description re-applies the
// mapping.
class CCaptureParamLink : public TCaptureObjectLink<IConstCaptureParam, ICaptureParam>, public virtual IReverse
{
public:
    explicit CCaptureParamLink(const IConstCaptureParam* pSource = nullptr, ICaptureParam* pTarget = nullptr);
    ~CCaptureParamLink() override;

    void UpdateTarget() override;

    // The function applied to the value (or its position); null means the identity. The
    // previous function is released when owned and not the new one. Updates the target
    // (unless trigger on modify), enabled or not.
    void SetFormula(const Math::IFunction* pFunction, bool owned);
    // The direct function of the kind's response-curve pair, shared; unknown kinds give the
    // identity. Updates like SetFormula.
    void SetResponseCurve(int kind);
    // The setters below update the target only on a change (SetDiffMode only when relative
    // mode is switched off), enabled or not, unless trigger on modify is set.
    void SetNormalized(bool normalized);
    void SetDiffMode(bool diffMode);
    void SetReverse(bool reverse) override;
    bool IsReverse() const override;
    Core::IEventProvider& GetReverseChangedEvent() const override;

    bool IsNormalized() const { return m_bNormalized; }
    bool IsDiffMode() const { return m_bDiffMode; }
    const Math::IFunction* GetFunction() const { return m_Function.Get(); }

protected:
    void OnEnabled() override;
    void DetachTarget() override;
    void AttachTarget() override;

private:
    double Map(double x) const;
    void TargetInfoChanged();
    void UpdateUnlessTriggerOnModify();

    Core::TOwnership<const Math::IFunction> m_Function;
    bool m_bReverse = false;
    mutable Core::CEventProvider m_ReverseChangedEvent;
    bool m_bNormalized = false;
    bool m_bDiffMode = false;
    double m_lastSourceValue = 0.0;
    Core::TCommand<CCaptureParamLink> m_TargetInfoListener{this, &CCaptureParamLink::TargetInfoChanged};
};

} // namespace Vantry::DataModel::Objects
