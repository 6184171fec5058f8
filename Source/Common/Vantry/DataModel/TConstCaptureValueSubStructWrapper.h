#pragma once

#include "Vantry/DataModel/TValueWrapperBase.h"

namespace Vantry::DataModel {

// Publishes one integer component of a small struct (C2DSize, C2DPoint, C2DVector) that a
// target getter returns by value, as a read-only model param.
template <class Target, class InfoI, class InfoC, class Struct, class V>
class TConstCaptureValueSubStructWrapper : public TValueWrapperBase<InfoI, InfoC>
{
public:
    using Base = TValueWrapperBase<InfoI, InfoC>;
    using T = typename Base::T;
    using TargetGetter = Struct (Target::*)() const;
    using StructGetter = V (Struct::*)() const;

    TConstCaptureValueSubStructWrapper(Target* pTarget, TargetGetter targetGetter, StructGetter structGetter,
        Core::IEventProvider* pValueChangedEvent = nullptr, const Core::IConstCapture* pCapture = nullptr)
        : Base(pValueChangedEvent, pCapture)
        , m_pTarget(pTarget)
        , m_StructGetter(structGetter)
        , m_TargetGetter(targetGetter)
    {
    }

    // The component of the target's struct; the default without a target or a getter.
    T GetValue() const override
    {
        if (!m_pTarget || !m_TargetGetter || !m_StructGetter)
            return this->DefaultValue();
        const Struct value = (m_pTarget->*m_TargetGetter)();
        return ToPublishedValue<V>((value.*m_StructGetter)());
    }

protected:
    Target* GetTarget() const { return m_pTarget; }
    TargetGetter GetTargetGetter() const { return m_TargetGetter; }

private:
    Target* m_pTarget;
    StructGetter m_StructGetter;
    TargetGetter m_TargetGetter;
};

} // namespace Vantry::DataModel
