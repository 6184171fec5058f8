#pragma once

#include "Vantry/Containers/IConstNamedAttributes.h"

namespace Vantry::Serialization {

// The context attribute that tells what a whole write or read serves, and its values.
// A host project state carries no context.
inline constexpr char kApplicativeContextKey[] = "ApplicativeContext";
inline constexpr char kApplicativeContextPreset[] = "Preset";
inline constexpr char kApplicativeContextInit[] = "Init";
inline constexpr char kApplicativeContextUndo[] = "Undo";

// The "ApplicativeContext" of a stream's context, or null when there is none.
inline const char* GetApplicativeContext(const Containers::IConstNamedAttributes* pContext)
{
    return pContext != nullptr ? pContext->GetValue(kApplicativeContextKey) : nullptr;
}

} // namespace Vantry::Serialization
