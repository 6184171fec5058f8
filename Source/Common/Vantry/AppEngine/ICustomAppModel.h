#pragma once

namespace Vantry::AppEngine {

class IAppScriptEngineFactory;
class ICustomActionFactory;

// The model element factory as the plug-in layer sees it: where it registers its custom
// action types, its defines and the script engine factory of the models it builds.
class ICustomAppModel
{
public:
    // Gives the factory the log and enters it under the name; false (the offered factory
    // destroyed when owned) for a null, empty or taken name.
    virtual bool RegisterCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned) = 0;
    // A define handed to the parser before every later pass.
    virtual void SetDefine(const char* pName, const char* pValue) = 0;
    virtual ~ICustomAppModel() = default;
    // Returns the previous factory (not owned).
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* pFactory) = 0;
};

} // namespace Vantry::AppEngine
