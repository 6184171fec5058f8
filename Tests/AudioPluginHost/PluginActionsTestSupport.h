/*
 * Lets the hosting actions run without a real plug-in, application model or message loop. An
 * action finds its objects by id in the model, asks them for an interface and reaches a scripted
 * plug-in inside a property value, while the work it posts waits in the invoker's queue until the
 * test runs it. Plug-ins and their processors count what happens to them in a structure passed in
 * by reference. A value can also be stored as its script alone; reading it back builds a new
 * plug-in, which is counted separately. Models, plug-ins and wrappers only borrow the objects
 * given to them, so the test must keep those alive.
 */
#pragma once

// Fakes of the hosting action tests: a model of named objects, a queueing thread invoker, a
// scriptable processor and plug-in, a presets manager, and a plug-in property value that the
// objects registry re-creates from its stored script.

#include "PluginHostTestSupport.h"

#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/IThreadInvoker.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace PluginActionsTest {

namespace Plugin = Vantry::Audio::Plugin;
namespace PluginHost = Vantry::Audio::PluginHost;
namespace DSP = Vantry::Audio::DSP;

// A model object answering one interface.
template <class I>
class TActionsModelObject : public Vantry::Runtime::IDynamicObject
{
public:
    // Only a reference is kept, so the object must outlive this wrapper.
    explicit TActionsModelObject(I& object) : m_Object(object) {}
    // The result points to an I, so the caller must cast it back to exactly that type. A null id
    // or any other id gives null.
    void* QueryInterface(const char* pId) override
    {
        return pId != nullptr && std::strcmp(pId, Vantry::Runtime::TTypeInfo<I>::Id()) == 0 ? &m_Object : nullptr;
    }
    const void* QueryConstInterface(const char* pId) const override
    {
        // The look-up changes nothing in the wrapper, so the const form can share it by casting
        // the const away.
        return const_cast<TActionsModelObject*>(this)->QueryInterface(pId);
    }

private:
    I& m_Object;
};

// The model's objects by id, and its invoker.
class CActionsModel : public Vantry::AppEngine::IAppModelConnect
{
public:
    // The object is not owned, and adding a second one under the same id replaces the first.
    void Add(const char* pId, Vantry::Runtime::IDynamicObject& object) { m_Objects[pId] = &object; }
    Vantry::Runtime::IDynamicObject* FindObject(const char* pId) override
    {
        // A null id is looked up as the empty string, so it finds nothing unless an object was
        // added under that name.
        auto it = m_Objects.find(pId ? pId : "");
        return it == m_Objects.end() ? nullptr : it->second;
    }
    Vantry::System::IThreadInvoker* GetThreadInvoker() override { return pInvoker; }
    Vantry::System::ITimerProvider* GetRefreshTimer() override { return nullptr; }

    // Stays null until the test sets it, and must be set before an action that needs the invoker
    // is linked.
    Vantry::System::IThreadInvoker* pInvoker = nullptr;

private:
    std::map<std::string, Vantry::Runtime::IDynamicObject*> m_Objects;
};

// Queues async commands until the test runs them on its own thread.
class CActionsQueueInvoker : public Vantry::System::IThreadInvoker
{
public:
    // Commands that were never run are deleted here without being executed.
    ~CActionsQueueInvoker() override { Drop(); }
    // Runs the command at once on the calling thread, whichever that is, and does not touch the
    // queue.
    bool Invoke(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    // May be called from any thread. An owned command is deleted after it has run or when it is
    // dropped; one that is not owned must be kept alive by its caller until then.
    bool InvokeAsync(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.emplace_back(pCommand, owned);
        return true;
    }
    // Answers true on every thread, so a caller cannot use it to tell the test's thread from
    // another.
    bool IsInvokerThread() const override { return true; }
    // Runs what is queued at the time of the call, on the calling thread, and returns how many
    // commands that was.
    int RunAll()
    {
        std::vector<std::pair<Vantry::Core::ICommand*, bool>> queue;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The queue is taken out under the lock but run without it. A command may then post
            // another one, which would otherwise block on the mutex held here. The new one waits
            // for the next call: if the first of two commands posts a third, this call returns 2
            // and leaves one queued.
            queue.swap(m_Queue);
        }
        for (auto& [pCommand, owned] : queue)
        {
            pCommand->Execute();
            if (owned)
                delete pCommand;
        }
        return static_cast<int>(queue.size());
    }
    // Empties the queue without executing anything, and deletes only the commands it was given to
    // own.
    void Drop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& [pCommand, owned] : m_Queue)
            if (owned)
                delete pCommand;
        m_Queue.clear();
    }

private:
    std::mutex m_Mutex;
    std::vector<std::pair<Vantry::Core::ICommand*, bool>> m_Queue;
};

// Keeps only the texts, in the order they were logged. The type of a message is not stored, so the
// count for any type is the count of all messages, and removing a type does nothing.
class CActionsMessageLog : public Vantry::Core::IMessageLog
{
public:
    void Log(int, const char* text, unsigned) override { messages.emplace_back(text); }
    void Clear() override { messages.clear(); }
    void RemoveType(int) override {}
    int GetCount() const override { return static_cast<int>(messages.size()); }
    int GetCountOfType(int) const override { return GetCount(); }

    std::vector<std::string> messages;
};

// How a scripted processor answers an impulse.
enum class ECaptureScript : int32_t
{
    // An impulse of 1 gives 1, 0.5, 0.25 and so on; 0.5 to the power of 34, about 5.8e-11, is the
    // first value below 1e-10.
    kDecay = 0,    // y[n] = x[n] + 0.5 y[n-1]: falls below 1e-10 after a few dozen samples
    // The input is ignored, so a caller waiting for the tail to fall silent has to stop at a limit
    // of its own.
    kConstant = 1, // 0.25 on every sample, never silent
    kDelay = 2,    // the input delayed by the reported latency
};

// The whole behaviour of a plug-in as plain values, so that a property value can store it and
// build an equal plug-in later.
struct SCaptureScript
{
    ECaptureScript kind = ECaptureScript::kDecay;
    int32_t channels = 1;
    int32_t latency = 0;
    // Gain of the channels after the first.
    double otherGain = 1.0;
    // When false, a stored value still reads back successfully but holds no plug-in.
    bool loads = true;
};

// What the private instances did, counted over all instances of the scripted plug-in.
struct SCaptureCounts
{
    int created = 0;
    // Equals created once every plug-in sharing this structure has been released.
    int destroyed = 0;
    int setups = 0;
    int starts = 0;
    int stops = 0;
    int processes = 0;
    // The sample count of the latest Process call, not a sum.
    int lastBlockSize = 0;
};

// Called on every Process of a scripted processor when set (the benchmark samples the heap).
inline void (*g_pScriptedProcessHook)() = nullptr;

// Copies the script but refers to the counts, which must therefore outlive the processor. Inputs
// and outputs have the same number of channels, the one in the script.
class CScriptedProcessor : public PluginHostTest::CRecordingProcessor
{
public:
    // Each channel gets a line of as many zeros as the latency says, but only for 1 to 999999
    // samples. A latency of 64 gives 64 zeros; 0, a negative value or 1000000 gives an empty line,
    // so an extreme latency can be reported without allocating memory for it.
    CScriptedProcessor(const SCaptureScript& script, SCaptureCounts& counts)
        : CRecordingProcessor(script.channels, script.channels), m_Script(script), m_Counts(counts),
          m_State(static_cast<size_t>(script.channels), 0.0),
          m_Delay(static_cast<size_t>(script.channels),
                  std::vector<float>(static_cast<size_t>(script.latency > 0 && script.latency < 1000000 ? script.latency : 0), 0.0f))
    {
    }
    // Reports the script's number as it is, even where the constructor made no line for it.
    int GetLatencySamples() const override { return m_Script.latency; }
    void Setup(const DSP::ProcessingSetup& setup, double sampleRate) override
    {
        ++m_Counts.setups;
        CRecordingProcessor::Setup(setup, sampleRate);
    }
    // Start and Stop only count. They do not clear the filter state, so a decay continues where it
    // was if the same processor is started again.
    void Start() override { ++m_Counts.starts; }
    void Stop() override { ++m_Counts.stops; }
    // Expects at least as many input as output channels, and no more of them than the script
    // names, because the state is indexed by output channel.
    void Process(const DSP::ProcessBlock& block) override
    {
        ++m_Counts.processes;
        // Called before any sample is computed, once for each block.
        if (g_pScriptedProcessHook)
            g_pScriptedProcessHook();
        m_Counts.lastBlockSize = block.sampleCount;
        for (int c = 0; c < block.pOutputs->GetCount(); ++c)
        {
            const float* pIn = block.pInputs->GetAt(c).GetData();
            float* pOut = block.pOutputs->GetAt(c).GetData();
            // Only the first channel keeps full level. With an otherGain of 0.5 the constant
            // script gives 0.25 on the first channel and 0.125 on the others.
            const double gain = c == 0 ? 1.0 : m_Script.otherGain;
            std::vector<float>& line = m_Delay[static_cast<size_t>(c)];
            for (int i = 0; i < block.sampleCount; ++i)
            {
                double y = 0.0;
                switch (m_Script.kind)
                {
                case ECaptureScript::kDecay:
                    // The state is kept per channel and in double precision between calls, so the
                    // tail runs on across block borders: the inputs 1, 0, 0 give 1, 0.5, 0.25
                    // however they are split into blocks.
                    m_State[static_cast<size_t>(c)] = static_cast<double>(pIn[i]) + 0.5 * m_State[static_cast<size_t>(c)];
                    y = m_State[static_cast<size_t>(c)];
                    break;
                case ECaptureScript::kConstant:
                    y = 0.25;
                    break;
                case ECaptureScript::kDelay:
                    // Without a line there is no delay, and the input goes straight to the output.
                    if (line.empty())
                        y = pIn[i];
                    else
                    {
                        y = line[m_Position];
                        line[m_Position] = pIn[i];
                    }
                    break;
                }
                pOut[i] = static_cast<float>(y * gain);
                if (c == block.pOutputs->GetCount() - 1 && !line.empty())
                    m_Position = (m_Position + 1) % line.size();
            }
        }
    }

private:
    SCaptureScript m_Script;
    SCaptureCounts& m_Counts;
    std::vector<double> m_State;
    std::vector<std::vector<float>> m_Delay;
    size_t m_Position = 0;
};

// A folder with no name, no subfolders and no items. The two empty lists are members because the
// getters return references that must stay valid.
class CActionsNoFolder : public Vantry::Containers::IFolder<int>
{
public:
    const char* GetName() const override { return ""; }
    const Vantry::Containers::IConstVector<IFolder<int>>& GetSubFolders() const override { return m_Folders; }
    const Vantry::Containers::IConstVector<int>& GetItems() const override { return m_Items; }

private:
    PluginHostTest::TNoElements<IFolder<int>> m_Folders;
    PluginHostTest::TNoElements<int> m_Items;
};

// Records the files it loads; its current path is set by the test, which fires the event.
class CActionsPresets : public Plugin::IPresetsManager
{
public:
    // The factory and the user presets share one list that stays empty; the actions under test
    // work with paths only.
    Vantry::Containers::IVector<Plugin::IPreset>& GetFactoryPresets() override { return m_Presets; }
    const Vantry::Containers::IFolder<int>& GetFactoryPresetsFolder() const override { return m_Folder; }
    Vantry::Containers::IVector<Plugin::IPreset>& GetUserPresets() override { return m_Presets; }
    const Vantry::Containers::IFolder<int>& GetUserPresetsFolder() const override { return m_Folder; }
    void UpdateUserPresets() override {}
    char* GetCurrentPresetName() const override { return Copy(""); }
    // The path may be set on another thread, so it is copied under the lock. The caller gets
    // memory of its own and has to free it with delete[].
    char* GetCurrentPresetFilePath() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return Copy(m_Current.c_str());
    }
    int GetCurrentPresetIndex() const override { return -1; }
    void SelectPreviousPreset() override {}
    void SelectNextPreset() override {}
    // The test fires this event itself through the public member; nothing in this class does.
    Vantry::Core::IEventProvider& GetPresetChangedEvent() override { return changed; }
    // Stores the path without announcing it, so a test must call changed.Notify() afterwards to
    // simulate a preset change. Null is stored as an empty path.
    void SetCurrentPresetFilePath(const char* pPath) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Current = pPath ? pPath : "";
    }
    bool SavePresetFile(const char*, const char*) override { return false; }
    // Records every attempt, including those it is told to fail. It neither changes the current
    // path nor fires the event, so a load and a preset change can be tested apart.
    bool LoadPresetFile(const char* pPath, const char*) override
    {
        loaded.emplace_back(pPath ? pPath : "");
        return loads;
    }
    bool SaveDefaultPreset() override { return false; }
    bool LoadDefaultPreset() override { return false; }
    bool DeleteDefaultPreset() override { return false; }

    Vantry::Core::CEventProvider changed;
    // Not guarded by the mutex, so loads and checks belong on the same thread.
    std::vector<std::string> loaded;
    // What LoadPresetFile answers.
    bool loads = true;

private:
    static char* Copy(const char* pText)
    {
        // One more than the length, for the terminating zero: "/a" takes three bytes.
        char* pCopy = new char[std::strlen(pText) + 1];
        std::strcpy(pCopy, pText);
        return pCopy;
    }

    // Mutable because the const getter of the path has to lock it.
    mutable std::mutex m_Mutex;
    std::string m_Current;
    PluginHostTest::TNoElements<Plugin::IPreset> m_Presets;
    CActionsNoFolder m_Folder;
};

// A plug-in with a scripted processor and, optionally, a presets manager (not owned).
class CScriptedPlugin : public Plugin::IAudioPlugin
{
public:
    // The plug-in and its processor count into the same structure, which must outlive both.
    // Without a manager the plug-in answers null for it, which is a case the actions have to
    // handle.
    CScriptedPlugin(const SCaptureScript& script, SCaptureCounts& counts, Plugin::IPresetsManager* pPresets = nullptr)
        : m_Counts(counts), m_Processor(script, counts), m_Info("Maker", "Scripted"), m_pPresets(pPresets)
    {
        ++m_Counts.created;
    }
    ~CScriptedPlugin() override { ++m_Counts.destroyed; }

    // Writes nothing and succeeds: what has to be stored is the script, and the property value
    // writes that.
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_Info; }
    Plugin::IAudioProcessor& GetProcessor() override { return m_Processor; }
    Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Vantry::Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_Presets; }
    // One object serves as both loader and saver.
    Vantry::System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    Vantry::System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    Plugin::IPresetsManager* GetPresetPathSync() override { return m_pPresets; }

private:
    SCaptureCounts& m_Counts;
    CScriptedProcessor m_Processor;
    DSP::CFilterProductInfo m_Info;
    PluginHostTest::TNoElements<Plugin::IPreset> m_Presets;
    PluginHostTest::CNoPresetFile m_PresetFile;
    Plugin::IPresetsManager* m_pPresets;
};

// The type id of the value and the id under which its factory is registered have to be the same,
// or a stored value could not be created again.
inline constexpr const char* kScriptedValueClassId = "{3F1D7C20-95B4-4E0A-8C61-7B2E4D90A5C3}";

// Counts of the instances the registry's values load.
inline SCaptureCounts& PrivateCaptureCounts()
{
    // There is one object for the whole program, even though this header is included in several
    // places. It keeps adding up over all tests in the process, so a test should reset it or
    // compare with the numbers from before.
    static SCaptureCounts counts;
    return counts;
}

// Stores its script; reading it back loads a scripted plug-in (counted in PrivateCaptureCounts).
class CScriptedPluginValue : public PluginHost::CAudioPluginPropertyValue
{
public:
    CScriptedPluginValue() = default;
    CScriptedPluginValue(const CScriptedPluginValue& other) = default;

    IDynamicPropertyValue* Clone() const override { return new CScriptedPluginValue(*this); }
    Vantry::Core::CCharString GetPluginName() const override { return Vantry::Core::CCharString("Scripted"); }
    const char* GetTypeId() const override { return kScriptedValueClassId; }
    // Stops at the first field that cannot be written and answers false. The names must match
    // those in DeSerialize.
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteInt32("kind", static_cast<int32_t>(script.kind)) && stream.WriteInt32("channels", script.channels)
               && stream.WriteInt32("latency", script.latency) && stream.WriteFloat64("otherGain", script.otherGain)
               && stream.WriteBool("loads", script.loads);
    }
    // All five fields are required. If one is missing the answer is false and no plug-in is
    // attached, though fields read before it have already replaced those of the script.
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        int32_t kind = 0;
        if (!stream.ReadInt32("kind", kind) || !stream.ReadInt32("channels", script.channels)
            || !stream.ReadInt32("latency", script.latency) || !stream.ReadFloat64("otherGain", script.otherGain)
            || !stream.ReadBool("loads", script.loads))
            return false;
        script.kind = static_cast<ECaptureScript>(kind);
        // A stream cannot carry a reference to a test's own counts, so plug-ins made here use the
        // shared ones. They also get no presets manager.
        if (script.loads)
            AttachPlugin(new CScriptedPlugin(script, PrivateCaptureCounts()));
        return true;
    }
    void Connect(const Vantry::Runtime::INamedObjectsFactory*) override {}
    void Disconnect() override {}

    // Lets a test hand over a plug-in it made itself, with its own counts and manager. The script
    // member is not adjusted to it, so storing such a value stores whatever the script says.
    void Attach(Plugin::IAudioPlugin* pPlugin) { AttachPlugin(pPlugin); }
    using CAudioPluginPropertyValue::GetHostInitInfo;

    SCaptureScript script;
};

class CScriptedValueFactory : public Vantry::Runtime::IObjectFactory
{
public:
    // Both ids must match exactly; anything else gives null.
    void* Create(const char* pClassId, const char* pInterfaceId) override
    {
        if (std::strcmp(pClassId, kScriptedValueClassId) != 0
            || std::strcmp(pInterfaceId, Vantry::Runtime::TTypeInfo<Vantry::DataModel::Objects::IDynamicPropertyValue>::Id()) != 0)
            return nullptr;
        // The receiver casts the untyped pointer back to this interface, so it has to be converted
        // to the interface first; the address of the whole object need not be the same.
        return static_cast<Vantry::DataModel::Objects::IDynamicPropertyValue*>(new CScriptedPluginValue);
    }
};

// Registers on the first call only, and later calls repeat that answer, so every test can call it.
// The factory is static because the registry is given its address.
inline bool RegisterScriptedValue()
{
    static CScriptedValueFactory factory;
    static const bool registered = Vantry::Runtime::RegisterObjectFactory(
        kScriptedValueClassId, Vantry::Runtime::TTypeInfo<Vantry::DataModel::Objects::IDynamicPropertyValue>::Id(),
        &factory);
    return registered;
}

} // namespace PluginActionsTest
