/*
 * Builds what a plug-in slot needs to run in a test and lets the test watch it from outside. The
 * fixture registers captured values in a model under fixed ids, and its attributes tell a slot
 * which ids to use. An attribute is set before the slot is made from it; plug-ins may be put into
 * the property before or after linking. What the slot does is read back from the fakes, the
 * captured values and the host capture. Work can run on the fixture's message loop thread, which
 * is why Drain waits for it and several counters are atomic.
 */
#pragma once

// The plug-in slot tests: a model holding the objects a slot links to (a plug-in property, the
// "dsp." params, "alive", a real widget in a headless window, "global", the slot's params and
// strings), fake hosted plug-ins with thread-safe parameter events, a counting host capture,
// and the fixture that makes, links and loads slots.


#include "AudioPluginHost/PluginActionsTestSupport.h"
#include "AudioPluginHost/PluginEditorWindowTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/FontTestSupport.h"

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/AppEngine/ICustomAppModel.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/Audio/PluginHost/CHostedParamChanges.h"
#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Audio/PluginHost/ModelLookups.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoopThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PluginSlotTest {

namespace Objects = Vantry::DataModel::Objects;
namespace PH = Vantry::Audio::PluginHost;
namespace GUI = Vantry::GUI;
using SlotAction = PH::CLoadAudioPluginAction;
using SlotHostedBase =
    Vantry::DataModel::TCaptureObject<Objects::IConstParamInfo, Objects::CParamInfo, Vantry::System::CMTEventProvider>;

// The lock of a hosted parameter, a base of its own so that it is built before the capture
// object that is given it.
struct SSlotParamLock
{
    Vantry::System::CCriticalSection m_Lock;
};

// A hosted parameter whose events may fire on any thread.
class CSlotHostedParam : private SSlotParamLock, public SlotHostedBase
{
public:
    // Bases are built in the order they are declared, not in that of the initializer list, so the
    // lock exists when its address is passed on. It is also destroyed last, after the events that
    // use it.
    explicit CSlotHostedParam(const std::string& name = "") : SlotHostedBase(&m_Lock)
    {
        GetDescription().SetName(name.c_str());
    }
    // The reference cast holds because SlotHostedBase is instantiated with CMTEventProvider; with
    // another event type it would throw std::bad_cast. The count lets a test see whether a
    // listener was taken off again.
    int Listeners() const
    {
        return dynamic_cast<Vantry::System::CMTEventProvider&>(GetValueChangedEvent()).GetListenersCount();
    }
};

// The parameters, with the change invoker of a hosted plug-in's (its events are not deferred).
class CSlotHostedParams : public Vantry::Containers::IVector<Objects::ICaptureParam>, public PH::CHostedParamChanges
{
public:
    int GetCount() const override { return static_cast<int>(params.size()); }
    // No range check: the index must lie between 0 and GetCount() - 1.
    const Objects::ICaptureParam& GetAt(int index) const override { return *params[static_cast<size_t>(index)]; }
    Objects::ICaptureParam& GetAt(int index) override { return *params[static_cast<size_t>(index)]; }

    // Held by pointer, so a parameter keeps its address, and with it its listeners, when the
    // vector grows.
    std::vector<std::unique_ptr<CSlotHostedParam>> params;
};

class CSlotProcessor : public PluginHostTest::CRecordingProcessor
{
public:
    CSlotProcessor() : CRecordingProcessor(2, 2) {}
    Vantry::Containers::IVector<Objects::ICaptureParam>& GetParams() override { return hosted; }
    // Null stands for a plug-in that reports no bypass changes, so both cases can be tested with
    // one class.
    Vantry::Core::IEventProvider* GetBypassEvent() override { return withBypassEvent ? &bypassEvent : nullptr; }
    // Only stores the state. The bypass event is not fired here, so a test that needs it has to
    // fire it itself.
    void SetBypass(bool bypass) override { bypassed.store(bypass); }
    bool IsBypassed() const override { return bypassed.load(); }

    CSlotHostedParams hosted;
    bool withBypassEvent = false;
    Vantry::System::CMTEventProvider bypassEvent;
    std::atomic<bool> bypassed{false};
};

// A preset that counts how often it was applied.
class CSlotPreset : public PluginHostTest::Plugin::IPreset
{
public:
    explicit CSlotPreset(std::string name) : m_Name(std::move(name)) {}
    const char* GetName() const override { return m_Name.c_str(); }
    bool Apply() override
    {
        ++applied;
        return true;
    }
    bool Load(const char*) override { return true; }

    int applied = 0;

private:
    std::string m_Name;
};

class CSlotPresets : public Vantry::Containers::IVector<PluginHostTest::Plugin::IPreset>
{
public:
    int GetCount() const override { return static_cast<int>(presets.size()); }
    const PluginHostTest::Plugin::IPreset& GetAt(int index) const override { return *presets[static_cast<size_t>(index)]; }
    PluginHostTest::Plugin::IPreset& GetAt(int index) override { return *presets[static_cast<size_t>(index)]; }

    std::vector<std::unique_ptr<CSlotPreset>> presets;
};

// Filled by position, as in {"Many", true, false, 2, 21}, so the order of the fields is part of
// the interface. Fields left out keep their defaults: {"Five", true, false, 5} has no presets.
struct SSlotPluginSetup
{
    const char* name = "Echo";
    bool withEditor = true;
    bool withBypassEvent = false;
    int params = 2;
    int presets = 0;
};

class CSlotPlugin : public PluginHostTest::Plugin::IAudioPlugin
{
public:
    CSlotPlugin(const SSlotPluginSetup& setup, std::atomic<int>& destroyed)
        : m_Destroyed(destroyed), m_Info("Maker", setup.name), m_bWithEditor(setup.withEditor)
    {
        processor.withBypassEvent = setup.withBypassEvent;
        // Names count from zero: 25 parameters are P0 to P24. The menu tests find entries by these
        // names.
        for (int i = 0; i < setup.params; ++i)
            processor.hosted.params.push_back(std::make_unique<CSlotHostedParam>("P" + std::to_string(i)));
        for (int i = 0; i < setup.presets; ++i)
            presets.presets.push_back(std::make_unique<CSlotPreset>("Preset " + std::to_string(i)));
    }
    // The counter lies outside the plug-in, so a test can still read it once the plug-in is gone.
    ~CSlotPlugin() override { m_Destroyed.fetch_add(1); }
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    const PluginHostTest::DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_Info; }
    PluginHostTest::Plugin::IAudioProcessor& GetProcessor() override { return processor; }
    PluginHostTest::Plugin::IPluginEditor* GetEditor() override { return m_bWithEditor ? &editor : nullptr; }
    Vantry::Containers::IVector<PluginHostTest::Plugin::IPreset>& GetPresets() override { return presets; }
    Vantry::System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    Vantry::System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    PluginHostTest::Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }

    CSlotHostedParam& Param(int index) { return *processor.hosted.params[static_cast<size_t>(index)]; }

    CSlotProcessor processor;
    PluginEditorWindowTestSupport::CFakePluginEditor editor;
    CSlotPresets presets;

private:
    std::atomic<int>& m_Destroyed;
    PluginHostTest::DSP::CFilterProductInfo m_Info;
    bool m_bWithEditor;
    PluginHostTest::CNoPresetFile m_PresetFile;
};

// Counts its brackets; the depth tells whether a change runs inside one.
class CSlotHostCapture : public Vantry::Core::ICapture
{
public:
    // The events are there to satisfy the interface: BeginCapture and EndCapture do not fire them.
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Begin; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_End; }
    bool IsCapturing() const override { return depth.load() > 0; }
    // begins and ends only grow, while depth is the nesting at the moment. After two begins and
    // one end they are 2, 1 and 1, so capturing is still on.
    void BeginCapture() override
    {
        begins.fetch_add(1);
        depth.fetch_add(1);
    }
    void EndCapture() override
    {
        ends.fetch_add(1);
        depth.fetch_sub(1);
    }

    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    std::atomic<int> depth{0};

private:
    mutable Vantry::Core::CEventProvider m_Begin;
    mutable Vantry::Core::CEventProvider m_End;
};

// Never its thread: every piece of work is queued until the test runs it.
class CSlotQueueInvoker : public PluginActionsTest::CActionsQueueInvoker
{
public:
    bool IsInvokerThread() const override { return false; }
};

class CSlotWidget : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// The editor made for a plug-in without one; counts the ones alive.
class CSlotGenericEditor : public PH::IHostedGenericEditor
{
public:
    explicit CSlotGenericEditor(std::string path) : skinPath(std::move(path)) { ++Made(); ++Alive(); }
    ~CSlotGenericEditor() override { --Alive(); }
    PluginHostTest::Plugin::IPluginEditor* GetEditor() override { return &editor; }
    // A static inside the function is shared by the whole test process and not reset by the
    // fixture, so tests have to compare with the count taken before rather than with a fixed
    // number.
    static int& Made()
    {
        static int made = 0;
        return made;
    }
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }

    std::string skinPath;
    PluginEditorWindowTestSupport::CFakePluginEditor editor;
};

// The caller gets a new object to delete. The plug-in is ignored, and the skin path must not be
// null, because it is made into a std::string.
PH::IHostedGenericEditor* MakeSlotGenericEditor(PluginHostTest::Plugin::IAudioPlugin&, const char* pSkinPath)
{
    return new CSlotGenericEditor(pSkinPath);
}

// An object file action: records its links, runs and the path it is given.
class CSlotFileAction : public Vantry::AppEngine::ICustomAction
{
public:
    explicit CSlotFileAction(bool linkResult) : m_bLinks(linkResult) {}
    // Records the path held at this moment instead of touching a file, so SetSlotLoadPath has to
    // come before Execute. Two runs with the same path give two entries.
    void Execute() override { executedPaths.push_back(path); }
    Vantry::Core::IMessageLog* SetMessageLog(Vantry::Core::IMessageLog* pLog) override
    {
        Vantry::Core::IMessageLog* pPrevious = pMessageLog;
        pMessageLog = pLog;
        return pPrevious;
    }
    bool Link(Vantry::AppEngine::IAppModelConnect&) override
    {
        ++links;
        return m_bLinks;
    }
    void Unlink() override { ++unlinks; }

    std::string path;
    std::vector<std::string> executedPaths;
    int links = 0;
    int unlinks = 0;
    Vantry::Core::IMessageLog* pMessageLog = nullptr;

private:
    bool m_bLinks;
};

class CSlotFileActionFactory : public Vantry::AppEngine::ICustomActionFactory
{
public:
    void SetMessageLog(Vantry::Core::IMessageLog*) override {}
    // A missing object_id is recorded as "(none)", which keeps it apart from an empty one. The
    // link result is copied now: changing links later affects only actions created after that. The
    // caller owns the action.
    Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes& attributes) override
    {
        const char* pId = attributes.GetValue("object_id");
        objectIds.emplace_back(pId ? pId : "(none)");
        return new CSlotFileAction(links);
    }

    bool links = true;
    std::vector<std::string> objectIds;
};

// Null becomes an empty path. The action must be a CSlotFileAction, since the reference cast
// throws std::bad_cast for another type.
void SetSlotLoadPath(Vantry::AppEngine::ICustomAction& action, const char* pPath)
{
    dynamic_cast<CSlotFileAction&>(action).path = pPath ? pPath : "";
}

class CSlotAppModel : public Vantry::AppEngine::ICustomAppModel
{
public:
    ~CSlotAppModel() override
    {
        for (auto* pFactory : factories)
            delete pFactory;
    }
    // Name i belongs to factory i, as both lists grow together. Ownership is checked because the
    // destructor deletes every factory, which would be wrong for one the caller keeps.
    bool RegisterCustomActionFactory(const char* pName, Vantry::AppEngine::ICustomActionFactory* pFactory,
                                     bool owned) override
    {
        names.emplace_back(pName);
        EXPECT_TRUE(owned);
        factories.push_back(pFactory);
        return true;
    }
    void SetDefine(const char*, const char*) override {}
    Vantry::AppEngine::IAppScriptEngineFactory* SetScriptEngineFactory(
        Vantry::AppEngine::IAppScriptEngineFactory*) override
    {
        return nullptr;
    }

    std::vector<std::string> names;
    std::vector<Vantry::AppEngine::ICustomActionFactory*> factories;
};

class CPluginSlotFixture : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        // The typed null says that the window has no parent window. The widget's view is then put
        // into this window's content view, so the window must come first.
        ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
        ASSERT_TRUE(widget.CreateNativeNSView(
            static_cast<NSView*>(AppKitTest::Msg<id>(owner.GetOwnNativeWindow(), "contentView"))));
        // The range is opened to 1e8 either way before the first SetValue, so that sample rates
        // and positions fit in it.
        for (Objects::CCaptureParam* pParam : {&sampleRate, &blockSize, &alive, &error, &loaded, &bypass, &show,
                                                &xParam, &yParam, &undo, &top, &counts[0], &counts[1], &counts[2],
                                                &counts[3], &controls[0], &controls[1], &controls[2],
                                                &controls[3]})
        {
            pParam->GetDescription().SetMin(-1e8);
            pParam->GetDescription().SetMax(1e8);
        }
        alive.SetValue(1.0);
        undo.SetValue(1.0);
        // The model's work goes to this thread, not the test's, so a test has to Drain before it
        // reads results that were queued.
        model.pInvoker = &loop;
        AddProperty("dsp.input_property2", property);
        for (auto& [id, pParam] : std::vector<std::pair<const char*, Objects::CCaptureParam*>>{
                 {"dsp.sample_rate", &sampleRate},
                 {"dsp.max_block_size", &blockSize},
                 {"dsp.connected_inputs_count", &counts[0]},
                 {"dsp.connected_outputs_count", &counts[1]},
                 {"dsp.input_busses_count", &counts[2]},
                 {"dsp.output_busses_count", &counts[3]},
                 {"alive", &alive},
                 {"slot.error", &error},
                 {"slot.loaded", &loaded},
                 {"slot.bypass", &bypass},
                 {"slot.show", &show},
                 {"slot.x", &xParam},
                 {"slot.y", &yParam},
                 {"slot.undo", &undo},
                 {"slot.top", &top},
                 {"slot.c1", &controls[0]},
                 {"slot.c2", &controls[1]},
                 {"slot.c3", &controls[2]},
                 {"slot.c4", &controls[3]}})
            AddParam(id, *pParam);
        AddString("slot.name", name);
        AddString("slot.custom", custom);
        AddString("slot.message", message);
        AddString("slot.vstpath", vstPath);
        AddProperty("slot.map", mapping);
        AddProperty("slot.midi", routing);
        AddObject("vantryUI.widget")
            .AddInterface(static_cast<GUI::IWidget*>(&widget), 0, Vantry::AppEngine::kSkinWidgetInterfaceId);
        AddObject("global").AddInterface(static_cast<Vantry::Runtime::INamedObjectsFactory*>(&global), 0,
                                         PH::kNamedObjectsFactoryId);
        // These are the default links. Objects such as slot.map, slot.midi, slot.c1 to slot.c4 and
        // slot.message are in the model too, but no attribute names them until a test sets one.
        const std::pair<const char*, const char*> attributes[] = {
            {"plugin_property_id", "dsp.input_property2"},
            {"plugin_name_string_id", "slot.name"},
            {"plugin_custom_name_string_id", "slot.custom"},
            {"plugin_error_param_id", "slot.error"},
            {"plugin_loaded_param_id", "slot.loaded"},
            {"plugin_bypass_param_id", "slot.bypass"},
            {"plugin_show_editor_param_id", "slot.show"},
            {"plugin_editor_h_position_param_id", "slot.x"},
            {"plugin_editor_v_position_param_id", "slot.y"},
            {"track_plugin_undo_param_id", "slot.undo"},
            {"display_prefix", "FX "}};
        for (const auto& [key, value] : attributes)
            attrs.SetValue(key, value);
    }

    void TearDown() override
    {
        // The slot goes first, while the objects it is linked to still exist, and Drain then lets
        // work it left in the queue finish. The editor maker and file actions are set outside the
        // fixture, so they are cleared for the next test. The widget is closed before the window
        // it lies in.
        action.reset();
        Drain();
        PH::SetHostedGenericEditorMaker(nullptr);
        PH::SetObjectFileActions({});
        widget.Close();
        owner.Close();
        AppKitTestBase::TearDown();
    }

    Vantry::Runtime::CDynamicObject& AddObject(const char* pId)
    {
        // On the heap, so the reference answered stays valid when later objects make the vector
        // grow.
        objects.push_back(std::make_unique<Vantry::Runtime::CDynamicObject>());
        model.Add(pId, *objects.back());
        return *objects.back();
    }
    void AddParam(const char* pId, Objects::CCaptureParam& param)
    {
        auto& object = AddObject(pId);
        object.AddInterfaceOf<Objects::ICaptureParam>(&param, 0);
        object.AddInterfaceOf<Objects::IConstCaptureParam>(&param, 0);
    }
    void AddString(const char* pId, Objects::CCaptureString& text)
    {
        auto& object = AddObject(pId);
        object.AddInterfaceOf<Objects::ICaptureString>(&text, 0);
        object.AddInterfaceOf<Objects::IConstCaptureString>(&text, 0);
    }
    void AddProperty(const char* pId, Objects::CCaptureCustomProperty& value)
    {
        auto& object = AddObject(pId);
        object.AddInterfaceOf<Objects::ICaptureCustomProperty>(&value, 0);
        object.AddInterfaceOf<Objects::IConstCaptureCustomProperty>(&value, 0);
    }

    SlotAction& Make()
    {
        PH::CLoadAudioPluginActionFactory factory(&hostCapture, &changeCommand);
        factory.SetMessageLog(&log);
        // Create runs before reset destroys the former slot, so two slots exist for a moment, and
        // references to the former one are dead afterwards. The factory is a local and goes when
        // Make returns.
        action.reset(factory.Create(attrs));
        return dynamic_cast<SlotAction&>(*action);
    }
    SlotAction& MakeAndLink()
    {
        SlotAction& slot = Make();
        EXPECT_TRUE(slot.Link(model));
        return slot;
    }

    // Puts a new loaded plug-in into the property; answers it.
    CSlotPlugin& Load(const SSlotPluginSetup& setup = {})
    {
        auto* pPlugin = new CSlotPlugin(setup, destroyed);
        PluginHostTest::CTestPluginValue value;
        value.Attach(pPlugin);
        // The property keeps the plug-in alive after the local value goes, so the reference
        // answered is good while the property holds this value.
        property.SetValue(value);
        return *pPlugin;
    }
    // A reference whose plug-in did not load.
    void LoadMissing()
    {
        PluginHostTest::CTestPluginValue value;
        property.SetValue(value);
    }
    // Null has two causes: the property holds another kind of value, or a plug-in value without a
    // plug-in.
    PH::IAudioPluginItem* HeldItem() const
    {
        const auto* pValue =
            Vantry::Runtime::QueryConstInterfaceAs<PH::IAudioPluginPropertyValue>(&property.GetValue());
        return pValue ? pValue->GetPlugin() : nullptr;
    }
    // Waits until the model thread has run what was queued before (synchronous calls jump the queue).
    void Drain()
    {
        std::promise<void> done;
        // The command is queued behind the earlier work and signals when its turn comes. Drain
        // must not be called on the loop thread, which would then wait for itself.
        loop.InvokeAsync(new TestSupport::CFunctionCommand([&done] { done.set_value(); }), true);
        done.get_future().wait();
    }
    static void Advance(int ms)
    {
        // Milliseconds become clock units here; a negative number would wrap to a huge one in
        // uint64_t. The run loop has to run afterwards, or timers that fell due would not fire.
        DarwinAdvanceClock(uint64_t(ms) * PluginEditorWindowTestSupport::kEditorWindowMs);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    static std::string LastTitle(const GUI::IWindow& window)
    {
        NSWindow* native = window.GetOwnNativeWindow();
        const size_t count = NSWindowTestTitleCount(native);
        return count ? NSWindowTestTitleAt(native, count - 1) : "";
    }

    // Declared first, so the driven clock is in place before the window and the thread are built
    // and goes after them.
    DarwinDrivenClockScope m_Clock{1000000 * PluginEditorWindowTestSupport::kEditorWindowMs};
    GUI::CFrameWindow owner;
    CSlotWidget widget;
    Vantry::System::CMessageLoopThread loop;
    PluginActionsTest::CActionsModel model;
    PluginActionsTest::CActionsMessageLog log;
    std::vector<std::unique_ptr<Vantry::Runtime::CDynamicObject>> objects;
    Objects::CCaptureCustomProperty property;
    Objects::CCaptureParam sampleRate, blockSize, alive, error, loaded, bypass, show, xParam, yParam, undo, top;
    Objects::CCaptureParam counts[4];
    Objects::CCaptureParam controls[4];
    Objects::CCaptureString name, custom, message, vstPath;
    Objects::CCaptureCustomProperty mapping, routing;
    PluginHostTest::CPluginHostNothingFactory global;
    CSlotHostCapture hostCapture;
    std::atomic<int> changes{0};
    std::atomic<int> changesInCapture{0};
    // Runs inside a bracket add to both counters, so equal numbers show that no change happened
    // outside one.
    TestSupport::CFunctionCommand changeCommand{[this] {
        changes.fetch_add(1);
        if (hostCapture.IsCapturing())
            changesInCapture.fetch_add(1);
    }};
    Vantry::Containers::CNamedAttributes attrs;
    std::atomic<int> destroyed{0};
    std::unique_ptr<Vantry::AppEngine::ICustomAction> action;
};

} // namespace PluginSlotTest
