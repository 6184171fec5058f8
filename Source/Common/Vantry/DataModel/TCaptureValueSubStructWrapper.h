/*
 * Presents one component of a struct held by a target as a writable value. A write passes through
 * the target getter, struct setter and target setter in turn, while gestures bypass the struct and
 * go to a capture object chosen at construction.
 */
#pragma once

#include "Vantry/DataModel/TConstCaptureValueSubStructWrapper.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// The writable form: reads the target's struct, changes the one component (clamped to the
// description's range and truncated toward zero) and writes the struct back.
template <class Target, class InfoI, class InfoC, class Struct, class V, class Arg>
class TCaptureValueSubStructWrapper : public TConstCaptureValueSubStructWrapper<Target, InfoI, InfoC, Struct, V>,
                                      public virtual TICaptureObject<typename TValueWrapperKind<InfoI>::Value, InfoI>
{
public:
    using Base = TConstCaptureValueSubStructWrapper<Target, InfoI, InfoC, Struct, V>;
    using T = typename Base::T;
    using TargetSetter = void (Target::*)(const Struct&);
    using StructSetter = void (Struct::*)(Arg);

    // Without pCapture, gestures fall back to the base's own capture, which exists by then because
    // the base is constructed first. A supplied one is kept as a raw pointer and must outlive the
    // wrapper.
    TCaptureValueSubStructWrapper(Target* pTarget, typename Base::TargetGetter targetGetter,
        TargetSetter targetSetter, typename Base::StructGetter structGetter, StructSetter structSetter,
        Core::IEventProvider* pValueChangedEvent = nullptr, Core::ICapture* pCapture = nullptr)
        : Base(pTarget, targetGetter, structGetter, pValueChangedEvent, pCapture)
        , m_StructSetter(structSetter)
        , m_TargetSetter(targetSetter)
        , m_pWritableCapture(pCapture ? pCapture : this->GetOwnCapture())
    {
    }

    void SetValue(T value) override
    {
        Target* pTarget = this->GetTarget();
        if (pTarget && this->GetTargetGetter() && m_StructSetter && m_TargetSetter)
        {
            // Works on a copy so the other components survive: setting the second of {3, 5} to 9
            // writes back {3, 9}. A change made to the target between read and write-back would be
            // overwritten.
            Struct changed = (pTarget->*this->GetTargetGetter())();
            (changed.*m_StructSetter)(FromPublishedValue<Arg>(value, this->GetInfo()));
            (pTarget->*m_TargetSetter)(changed);
        }
        // Reached even when a null target or accessor skipped the write.
        this->NotifyOwnEvent();
    }

    void BeginCapture() override { m_pWritableCapture->BeginCapture(); }
    void EndCapture() override { m_pWritableCapture->EndCapture(); }

private:
    StructSetter m_StructSetter;
    TargetSetter m_TargetSetter;
    Core::ICapture* m_pWritableCapture;
};

} // namespace Vantry::DataModel
