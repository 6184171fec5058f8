/*
 * Builds one skin model with the real AngelScript engine and runs its scripts in the ways a model
 * can start them: by an action, by an event trigger and by a changed parameter. Each step checks
 * parameter values that build on those left by the step before, so the order of the steps matters.
 */
#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "ModelElementsTestSupport.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TestSupport::Texts;
using Vantry::AppEngineAngelScript::CASAppScriptEngineFactory;

class ModelScriptEngine : public TestSupport::CModelElementsTest
{
protected:
    ~ModelScriptEngine() override
    {
        // Clear comes first, so the model's contents go while its factory is still set.
        model.Clear();
        model.SetScriptEngineFactory(nullptr);
    }
    double Value(const char* pId)
    {
        // The result is -1.0 when the object does not offer the parameter interface. No expected
        // value here is negative, so a failed lookup cannot pass for a real one.
        auto* pParam = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstCaptureParam>(
            model.GetObjects().Find(pId));
        return pParam != nullptr ? pParam->GetValue() : -1.0;
    }
};

// The model's own factory makes sandboxed engines; the model's scripts run as their elements say.
TEST_F(ModelScriptEngine, ScriptsOfAModelRunThroughItsEngine)
{
    Vantry::Core::CEventProvider& event = AddEvent("e");
    // Naming eq as a Band lets a script pass it as a Band@ handle, whose b.gain is the parameter
    // eq.gain. The action run is called from bump like a function, which is why bump lists it in
    // requires.
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="gain;bump;watched;eq.gain;eq.freq"/>
                          <PARAM id="gain" max="10"/>
                          <PARAM id="watched" max="9" on_value_changed_script="gain = 5;" requires="gain"/>
                          <PARAM id="eq.gain" max="1"/>
                          <PARAM id="eq.freq" max="1"/>
                          <SCRIPT_OBJECT_CLASS object_id="eq" class_name="Band"/>
                          <SCRIPT requires="eq.gain;eq.freq" script="int triggered = 0;
                              void onTrigger() { triggered++; }
                              double bandGain(Band@ b) { return b.gain; }"/>
                          <ACTION type="Script" id="bump" script="run(); gain += 0.5;" requires="gain;run"/>
                          <ACTION type="Script" id="run" script="eq.gain = bandGain(eq) + 0.25;" requires="eq"/>
                          <ACTION_TRIGGER script="onTrigger(); gain += 1;" event_id="e" requires="gain"/>)X",
                      true, [](Vantry::AppEngine::CSkinModelFactory& factory) {
                          factory.SetScriptEngineFactory(&CASAppScriptEngineFactory::GetSandboxedFactory());
                      }))
        << ::testing::PrintToString(Messages());
    Texts steps;
    // Other info messages may be logged too, so only those that mention scripts are compared, in
    // their order.
    for (const std::string& text : Messages(Vantry::Core::IMessageLog::kInfo))
        if (text.find("Script") != std::string::npos)
            steps.push_back(text);
    EXPECT_EQ(steps, (Texts{"Pre-Compiling Script Model...", "Building Script Model...", "Compiling Scripts..."}));

    auto* pBump = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(model.GetObjects().Find("bump"));
    ASSERT_NE(pBump, nullptr);
    // bump first calls run, which sets eq.gain to 0 + 0.25, and then adds 0.5 to gain, which was
    // 0.
    pBump->Execute();
    EXPECT_DOUBLE_EQ(Value("gain"), 0.5);
    EXPECT_DOUBLE_EQ(Value("eq.gain"), 0.25);
    // The trigger calls onTrigger from the shared script and adds 1 to gain, so 0.5 becomes 1.5.
    event.Notify();
    EXPECT_DOUBLE_EQ(Value("gain"), 1.5);
    // Setting watched to a new value runs its on_value_changed_script, which assigns 5 to gain
    // whatever it held.
    Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::ICaptureParam>(model.GetObjects().Find("watched"))
        ->SetValue(2);
    EXPECT_DOUBLE_EQ(Value("gain"), 5.0);
}

} // namespace
