#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Math/IConstant.h"

#include <memory>

namespace Vantry::DataModel::Objects {

// A read-only param whose value is a constant function evaluated at every read. Its owner
// fills the description and fires the events; the capture flag is never set here.
class CConstantToCaptureParamAdapter : public virtual IConstCaptureParam
{
public:
    // Without a constant the adapter owns one of value 0.
    explicit CConstantToCaptureParamAdapter(const Math::IConstant* pConstant = nullptr, bool owned = true);
    CConstantToCaptureParamAdapter(const CConstantToCaptureParamAdapter&) = delete;
    CConstantToCaptureParamAdapter& operator=(const CConstantToCaptureParamAdapter&) = delete;
    ~CConstantToCaptureParamAdapter() override;

    double GetValue() const override { return m_Constant.Get()->GetValue(); }
    const IConstParamInfo& GetInfo() const override { return m_Info; }
    const IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return m_bCapturing; }

    CParamInfo& GetDescription() { return m_Info; }

private:
    Core::TOwnership<const Math::IConstant> m_Constant;
    CParamInfo m_Info;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel::Objects
