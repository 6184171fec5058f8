#pragma once

#include "Vantry/DataModel/TValueWrapperBase.h"

namespace Vantry::DataModel {

// Publishes one getter of a target as a read-only model param (InfoI IConstParamInfo,
// value as double) or string (IConstStringInfo, V const char*). Keeps no copy of the value.
template <class Target, class InfoI, class InfoC, class V>
class TConstCaptureValueWrapper : public TValueWrapperBase<InfoI, InfoC>
{
public:
    using Base = TValueWrapperBase<InfoI, InfoC>;
    using T = typename Base::T;
    using Getter = V (Target::*)() const;

    // Without an event or capture the wrapper makes its own.
    TConstCaptureValueWrapper(Target* pTarget, Getter getter, Core::IEventProvider* pValueChangedEvent = nullptr,
        const Core::IConstCapture* pCapture = nullptr)
        : Base(pValueChangedEvent, pCapture)
        , m_pTarget(pTarget)
        , m_Getter(getter)
    {
    }

    // The getter's result converted; without a target the description's default.
    T GetValue() const override
    {
        if (!m_pTarget)
            return this->DefaultValue();
        return ToPublishedValue<V>((m_pTarget->*m_Getter)());
    }

protected:
    Target* GetTarget() const { return m_pTarget; }

private:
    Target* m_pTarget;
    Getter m_Getter;
};

} // namespace Vantry::DataModel
