#pragma once

#include "Vantry/DataModel/TConstCaptureValueWrapper.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// The writable form: every SetValue converts the value, calls the setter once and then
// fires the own event, if the wrapper has one. Integer arguments are clamped to the
// description's range first (a NaN gives its default).
template <class Target, class InfoI, class InfoC, class V, class Arg>
class TCaptureValueWrapper : public TConstCaptureValueWrapper<Target, InfoI, InfoC, V>,
                             public virtual TICaptureObject<typename TValueWrapperKind<InfoI>::Value, InfoI>
{
public:
    using Base = TConstCaptureValueWrapper<Target, InfoI, InfoC, V>;
    using T = typename Base::T;
    using Setter = void (Target::*)(Arg);

    TCaptureValueWrapper(Target* pTarget, typename Base::Getter getter, Setter setter,
        Core::IEventProvider* pValueChangedEvent = nullptr, Core::ICapture* pCapture = nullptr)
        : Base(pTarget, getter, pValueChangedEvent, pCapture)
        , m_Setter(setter)
        , m_pWritableCapture(pCapture ? pCapture : this->GetOwnCapture())
    {
    }

    void SetValue(T value) override
    {
        if (Target* pTarget = this->GetTarget())
            (pTarget->*m_Setter)(FromPublishedValue<Arg>(value, this->GetInfo()));
        this->NotifyOwnEvent();
    }

    void BeginCapture() override { m_pWritableCapture->BeginCapture(); }
    void EndCapture() override { m_pWritableCapture->EndCapture(); }

private:
    Setter m_Setter;
    Core::ICapture* m_pWritableCapture;
};

} // namespace Vantry::DataModel
