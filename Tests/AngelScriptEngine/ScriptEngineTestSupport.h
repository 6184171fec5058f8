#pragma once

// An initialised script engine with a memory log, in the calling convention the test asks for.

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ScriptEngineTest {

using Vantry::AngelScriptEngine::CASEngine;
using Vantry::CoreUtilities::CMemMessageLog;

// "generic" or "native", for the names of parameterised tests.
inline std::string ConventionName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Generic" : "Native";
}

// The parameter says whether the script API is registered in the generic calling convention.
class CScriptEngineFixture : public ::testing::TestWithParam<bool>
{
protected:
    explicit CScriptEngineFixture(CASEngine::EProfile profile = CASEngine::EProfile::kFull) : engine(profile) {}

    void SetUp() override
    {
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(GetParam());
        ASSERT_TRUE(engine.Init(&log));
    }
    void TearDown() override
    {
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
        if (HasFailure())
            for (const auto& entry : log.GetEntries())
                std::printf("log %d: %s\n", entry.type, entry.text.GetString());
    }

    // Runs the code as the body of a function returning "string"; "<failed>" when it does not run.
    std::string Text(const std::string& code)
    {
        char* result = nullptr;
        if (!engine.EvaluateToString(code.c_str(), result, &log))
            return "<failed>";
        std::string text(result);
        delete[] result;
        return text;
    }
    // Compiles the code as a script and runs it with the log; true when it ran to completion.
    bool Run(const std::string& code)
    {
        std::unique_ptr<CASEngine::CASScript> script(engine.CreateScript(code.c_str(), &log, "test", 1));
        return script != nullptr && script->Execute(&log);
    }
    // Adds the code as a section and builds the module.
    bool Build(const std::string& code)
    {
        return engine.AddScriptText("module", code.c_str(), &log, 0) && engine.Build(&log);
    }
    std::vector<std::string> Messages(int type) const
    {
        std::vector<std::string> texts;
        for (const auto& entry : log.GetEntries())
            if (entry.type == type)
                texts.emplace_back(entry.text.GetString());
        return texts;
    }

    CMemMessageLog log;
    CASEngine engine;
};

} // namespace ScriptEngineTest
