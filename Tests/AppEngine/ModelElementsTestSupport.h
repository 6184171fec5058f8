#pragma once

// A model element factory over a real skin model, reading documents of a test's own folder,
// with a script engine that records what it is given.

#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

using Texts = std::vector<std::string>;

// What the recording engines of one factory were given, in order.
struct SScriptRecord
{
    // "file <path>", "text <section> @<line offset>: <code>", "command <code> as <name>".
    Texts calls;
    // The code of each command run.
    Texts runs;
    std::map<std::string, std::string> classes;
};

class CRecordingScriptEngine : public Vantry::AppEngine::IAppScriptEngine
{
public:
    explicit CRecordingScriptEngine(SScriptRecord& record) : m_Record(record) {}

    void Disconnect() override {}
    bool AddScriptFile(const char* pPath, Vantry::Core::IMessageLog*) override
    {
        m_Record.calls.push_back(std::string("file ") + pPath);
        return true;
    }
    bool AddScriptText(const char* pSection, const char* pCode, Vantry::Core::IMessageLog*, int lineOffset) override
    {
        m_Record.calls.push_back(std::string("text ") + pSection + " @" + std::to_string(lineOffset) + ": " + pCode);
        return true;
    }
    bool RequireModule(const char*) override { return true; }
    Vantry::Core::ICommand* CreateCommand(const char* pCode, const char* pName, const char*, int) override
    {
        m_Record.calls.push_back(std::string("command ") + pCode + " as " + (pName ? pName : "(none)"));
        return new CFunctionCommand([&record = m_Record, code = std::string(pCode)] { record.runs.push_back(code); });
    }
    bool Build(Vantry::Core::IMessageLog*) override { return true; }
    // One class per object.
    bool SetObjectScriptClass(const char* pObjectId, const char* pClassName) override
    {
        return m_Record.classes.emplace(pObjectId, pClassName).second;
    }
    bool DeclareObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }
    bool ExposeObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }

private:
    SScriptRecord& m_Record;
};

class CRecordingScriptEngineFactory : public Vantry::AppEngine::IAppScriptEngineFactory
{
public:
    Vantry::AppEngine::IAppScriptEngine* CreateScriptEngine() override { return new CRecordingScriptEngine(record); }
    SScriptRecord record;
};

class CModelElementsTest : public ::testing::Test
{
protected:
    ~CModelElementsTest() override { model.Clear(); }

    // Reads "<MODEL>" + body + "</MODEL>" from the file: with the pre-parse, only the ids the
    // document names are referenced; without, every id is. setUp sees the factory first.
    // The model keeps the script engine factory the test gave it.
    bool Build(const std::string& body, bool preParse = true,
               const std::function<void(Vantry::AppEngine::CSkinModelFactory&)>& setUp = {},
               const std::string& file = "model.xml")
    {
        // The factory gives the model the sandboxed script engines; the tests keep the model's
        // own choice (a recording engine or none) unless setUp changes it.
        Vantry::AppEngine::IAppScriptEngineFactory* pEngines = model.SetScriptEngineFactory(nullptr);
        Vantry::AppEngine::CSkinModelFactory factory(&log, &parser, &model, nullptr);
        model.SetScriptEngineFactory(pEngines);
        if (setUp)
            setUp(factory);
        return factory.ParseModel(folder.MakeFile(file, "<MODEL>" + body + "</MODEL>").c_str(), preParse);
    }

    // The messages of the type in the factory's and the model's logs, in order, without the
    // parse's closing message.
    Texts Messages(int type = Vantry::Core::IMessageLog::kError) const
    {
        Texts texts;
        for (const Vantry::CoreUtilities::CMemMessageLog* pLog : {&log, &modelLog})
            for (int i = 0; i < pLog->GetEntriesCount(); ++i)
                if (pLog->GetEntry(i).type == type &&
                    pLog->GetEntry(i).text != "Fatal error: model parsing failed")
                    texts.emplace_back(pLog->GetEntry(i).text.GetString());
        return texts;
    }

    void ClearAll()
    {
        model.Clear();
        log.Clear();
        modelLog.Clear();
        runs.clear();
    }

    // An event provider of the test registered in the model under the id.
    Vantry::Core::CEventProvider& AddEvent(const char* pId)
    {
        Vantry::Core::CEventProvider& event = events.emplace_back();
        model.AddEventProvider(pId, &event, nullptr, 0);
        return event;
    }
    // An action registered under the id that notes the id in runs and then calls onRun.
    void AddAction(const char* pId, std::function<void()> onRun = {})
    {
        auto* pCommand = new CFunctionCommand([this, id = std::string(pId), onRun] {
            runs.push_back(id);
            if (onRun)
                onRun();
        });
        model.AddAction(pId, new Vantry::DataModel::Objects::CAction(pCommand, true), nullptr, 1);
    }

    FileSystemTest::CTempFolder folder;
    std::deque<Vantry::Core::CEventProvider> events;
    Texts runs;
    CHeldInvoker invoker;
    CHandTimerSource timer;
    Vantry::CoreUtilities::CMemMessageLog modelLog;
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CSkinModel model{&timer, &invoker, nullptr, &modelLog};
};

} // namespace TestSupport
