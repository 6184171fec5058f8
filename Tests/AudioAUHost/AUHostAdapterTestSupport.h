#pragma once

// Shared by the tests of the hosted Audio Unit's parameters and editor: an instance of the
// scripted unit for one scope, and recorders of model events.

#include "AudioAUHost/ScriptedUnit.h"
#include "Platform/AUTestUnits.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/Core/IEventProvider.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AUHostAdapterTest {

// An instance of the scripted unit made with the script, disposed with the holder.
class CScriptedUnitInstance
{
public:
    explicit CScriptedUnitInstance(const AUHostUnit::SUnitScript& script)
    {
        AUHostUnit::ScriptedUnitNextScript() = script;
        EXPECT_EQ(AudioComponentInstanceNew(AUHostUnit::RegisterScriptedUnit(), &m_Unit), noErr);
        AUHostUnit::ScriptedUnitNextScript() = AUHostUnit::SUnitScript();
    }
    ~CScriptedUnitInstance()
    {
        if (m_Unit)
            AudioComponentInstanceDispose(m_Unit);
    }
    CScriptedUnitInstance(const CScriptedUnitInstance&) = delete;
    CScriptedUnitInstance& operator=(const CScriptedUnitInstance&) = delete;

    operator AudioUnit() const { return m_Unit; }
    AUHostUnit::CScriptedUnit& Object() const { return *AUHostUnit::ScriptedObject(m_Unit); }

private:
    AudioUnit m_Unit = nullptr;
};

// Records the events it listens to as letters in firing order, each with whether it fired
// on the main thread. Listeners are added to providers that must not outlive it.
class CEventRecorder
{
public:
    void Listen(Vantry::Core::IEventProvider& provider, char letter)
    {
        m_Commands.push_back(std::make_unique<TestSupport::CFunctionCommand>([this, letter] {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Letters += letter;
            m_AllOnMain = m_AllOnMain && CFRunLoopGetCurrent() == CFRunLoopGetMain();
        }));
        provider.AddListener(m_Commands.back().get());
    }
    std::string Take()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::string letters;
        letters.swap(m_Letters);
        return letters;
    }
    bool AllOnMainThread() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_AllOnMain;
    }

private:
    mutable std::mutex m_Lock;
    std::string m_Letters;
    bool m_AllOnMain = true;
    std::vector<std::unique_ptr<TestSupport::CFunctionCommand>> m_Commands;
};

} // namespace AUHostAdapterTest
