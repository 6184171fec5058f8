#pragma once

// What the CAudioPluginInternals*.cpp files share; no other code includes it.

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Serialization/ApplicativeContext.h"

#include <cstring>

namespace Vantry::Audio::Plugin::InternalsParts {

// The period of the output pump, a timer of the instance loop.
inline constexpr int kOutputPumpPeriodMs = 50;
// The format whose instances keep their program-change channel instead of taking the global
// settings' one.
inline constexpr const char* kSelfBuiltinFormat = "SelfBuiltin";
// The root of the state document, the host's state and preset files alike.
inline constexpr const char* kStateRoot = "Preset";

inline bool IsContext(const Containers::IConstNamedAttributes* pContext, const char* pName)
{
    const char* pValue = Serialization::GetApplicativeContext(pContext);
    return pValue != nullptr && std::strcmp(pValue, pName) == 0;
}

inline bool HasInputObjects(DSP::IFilter& dsp)
{
    return dsp.GetInputStringInfos().GetCount() > 0 || dsp.GetInputCurveInfos().GetCount() > 0 ||
        dsp.GetInputSurfaceInfos().GetCount() > 0 || dsp.GetInputCustomPropertyInfos().GetCount() > 0;
}

} // namespace Vantry::Audio::Plugin::InternalsParts
