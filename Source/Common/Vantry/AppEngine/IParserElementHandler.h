#pragma once

namespace Vantry::Containers {
class INamedAttributes;
}

namespace Vantry::AppEngine {

class CSubstitutionBudget;

// Receives the elements of a document, or of a replayed template body. The attribute set
// of a start may be changed by the handler. The results report failures; they do not stop
// the caller.
class IParserElementHandler
{
public:
    virtual bool OnElementStart(const char* name, Containers::INamedAttributes& attributes) = 0;
    virtual bool OnElementEnd(const char* name) = 0;
    virtual ~IParserElementHandler() = default;
    // The budget that the parameter substitutions of replays into this handler count against;
    // null for none.
    virtual CSubstitutionBudget* GetSubstitutionBudget() { return nullptr; }
};

} // namespace Vantry::AppEngine
