// The plug-in slot action: the factory's attributes, the links and their messages, the shared
// "Select" menus, and the runtime that follows the slot's plug-in (names, params, the editor
// window, bypass, hosted gestures and the work queued on the model's thread).

#include "AudioPluginHost/PluginActionsTestSupport.h"
#include "AudioPluginHost/PluginEditorWindowTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/FontTestSupport.h"

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/AppEngine/ICustomAppModel.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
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

namespace LoadPluginSlotTest {

namespace Objects = Vantry::DataModel::Objects;
namespace PH = Vantry::Audio::PluginHost;
namespace GUI = Vantry::GUI;
using SlotAction = PH::CLoadAudioPluginAction;
using SlotHostedBase =
    Vantry::DataModel::TCaptureObject<Objects::IConstParamInfo, Objects::CParamInfo, Vantry::System::CMTEventProvider>;

// A hosted parameter whose events may fire on any thread.
class CSlotHostedParam : public SlotHostedBase
{
public:
    CSlotHostedParam() : SlotHostedBase(&m_Lock) {}
    int Listeners() const
    {
        return dynamic_cast<Vantry::System::CMTEventProvider&>(GetValueChangedEvent()).GetListenersCount();
    }

private:
    Vantry::System::CCriticalSection m_Lock;
};

class CSlotHostedParams : public Vantry::Containers::IVector<Objects::ICaptureParam>
{
public:
    int GetCount() const override { return static_cast<int>(params.size()); }
    const Objects::ICaptureParam& GetAt(int index) const override { return *params[static_cast<size_t>(index)]; }
    Objects::ICaptureParam& GetAt(int index) override { return *params[static_cast<size_t>(index)]; }

    std::vector<std::unique_ptr<CSlotHostedParam>> params;
};

class CSlotProcessor : public PluginHostTest::CRecordingProcessor
{
public:
    CSlotProcessor() : CRecordingProcessor(2, 2) {}
    Vantry::Containers::IVector<Objects::ICaptureParam>& GetParams() override { return hosted; }
    Vantry::Core::IEventProvider* GetBypassEvent() override { return withBypassEvent ? &bypassEvent : nullptr; }
    void SetBypass(bool bypass) override { bypassed.store(bypass); }
    bool IsBypassed() const override { return bypassed.load(); }

    CSlotHostedParams hosted;
    bool withBypassEvent = false;
    Vantry::System::CMTEventProvider bypassEvent;
    std::atomic<bool> bypassed{false};
};

struct SSlotPluginSpec
{
    const char* name = "Echo";
    bool withEditor = true;
    bool withBypassEvent = false;
    int params = 2;
};

class CSlotPlugin : public PluginHostTest::Plugin::IAudioPlugin
{
public:
    CSlotPlugin(const SSlotPluginSpec& spec, std::atomic<int>& destroyed)
        : m_Destroyed(destroyed), m_Info("Maker", spec.name), m_bWithEditor(spec.withEditor)
    {
        processor.withBypassEvent = spec.withBypassEvent;
        for (int i = 0; i < spec.params; ++i)
            processor.hosted.params.push_back(std::make_unique<CSlotHostedParam>());
    }
    ~CSlotPlugin() override { m_Destroyed.fetch_add(1); }
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    const PluginHostTest::DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_Info; }
    PluginHostTest::Plugin::IAudioProcessor& GetProcessor() override { return processor; }
    PluginHostTest::Plugin::IPluginEditor* GetEditor() override { return m_bWithEditor ? &editor : nullptr; }
    Vantry::Containers::IVector<PluginHostTest::Plugin::IPreset>& GetPresets() override { return m_Presets; }
    Vantry::System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    Vantry::System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    PluginHostTest::Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }

    CSlotHostedParam& Param(int index) { return *processor.hosted.params[static_cast<size_t>(index)]; }

    CSlotProcessor processor;
    PluginEditorWindowTestSupport::CFakePluginEditor editor;

private:
    std::atomic<int>& m_Destroyed;
    PluginHostTest::DSP::CFilterProductInfo m_Info;
    bool m_bWithEditor;
    PluginHostTest::TNoElements<PluginHostTest::Plugin::IPreset> m_Presets;
    PluginHostTest::CNoPresetFile m_PresetFile;
};

// Counts its brackets; the depth tells whether a change runs inside one.
class CSlotHostCapture : public Vantry::Core::ICapture
{
public:
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Begin; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_End; }
    bool IsCapturing() const override { return depth.load() > 0; }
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

PH::IHostedGenericEditor* MakeSlotGenericEditor(PluginHostTest::Plugin::IAudioPlugin&, const char* pSkinPath)
{
    return new CSlotGenericEditor(pSkinPath);
}

// An object file action: records its links, runs and the path it is given.
class CSlotFileAction : public Vantry::AppEngine::ICustomAction
{
public:
    explicit CSlotFileAction(bool linkResult) : m_bLinks(linkResult) {}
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
    Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes& attributes) override
    {
        const char* pId = attributes.GetValue("object_id");
        objectIds.emplace_back(pId ? pId : "(none)");
        return new CSlotFileAction(links);
    }

    bool links = true;
    std::vector<std::string> objectIds;
};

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

class LoadAudioPluginActionTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        ASSERT_TRUE(owner.Create(static_cast<NSWindow*>(nullptr)));
        ASSERT_TRUE(widget.CreateNativeNSView(
            static_cast<NSView*>(AppKitTest::Msg<id>(owner.GetOwnNativeWindow(), "contentView"))));
        for (Objects::CCaptureParam* pParam : {&sampleRate, &blockSize, &alive, &error, &loaded, &bypass, &show,
                                                &xParam, &yParam, &undo, &top, &counts[0], &counts[1], &counts[2],
                                                &counts[3], &controls[0], &controls[1]})
        {
            pParam->GetDescription().SetMin(-1e8);
            pParam->GetDescription().SetMax(1e8);
        }
        alive.SetValue(1.0);
        undo.SetValue(1.0);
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
                 {"slot.c2", &controls[1]}})
            AddParam(id, *pParam);
        AddString("slot.name", name);
        AddString("slot.custom", custom);
        AddObject("vantryUI.widget")
            .AddInterface(static_cast<GUI::IWidget*>(&widget), 0, Vantry::AppEngine::kSkinWidgetInterfaceId);
        AddObject("global").AddInterface(static_cast<Vantry::Runtime::INamedObjectsFactory*>(&global), 0,
                                         PH::kNamedObjectsFactoryId);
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
    CSlotPlugin& Load(const SSlotPluginSpec& spec = {})
    {
        auto* pPlugin = new CSlotPlugin(spec, destroyed);
        PluginHostTest::CTestPluginValue value;
        value.Attach(pPlugin);
        property.SetValue(value);
        return *pPlugin;
    }
    // A reference whose plug-in did not load.
    void LoadMissing()
    {
        PluginHostTest::CTestPluginValue value;
        property.SetValue(value);
    }
    PH::IAudioPluginItem* HeldItem() const
    {
        const auto* pValue = Vantry::Runtime::QueryConstInterfaceAs<PH::IAudioPluginPropertyValue>(&property.GetValue());
        return pValue ? pValue->GetPlugin() : nullptr;
    }
    // Waits until the model thread has run what was queued before (synchronous calls jump the queue).
    void Drain()
    {
        std::promise<void> done;
        loop.InvokeAsync(new TestSupport::CFunctionCommand([&done] { done.set_value(); }), true);
        done.get_future().wait();
    }
    static void Advance(int ms)
    {
        DarwinAdvanceClock(uint64_t(ms) * PluginEditorWindowTestSupport::kEditorWindowMs);
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    static std::string LastTitle(const GUI::IWindow& window)
    {
        NSWindow* native = window.GetOwnNativeWindow();
        const size_t count = NSWindowTestTitleCount(native);
        return count ? NSWindowTestTitleAt(native, count - 1) : "";
    }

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
    Objects::CCaptureParam controls[2];
    Objects::CCaptureString name, custom;
    PluginHostTest::CPluginHostNothingFactory global;
    CSlotHostCapture hostCapture;
    std::atomic<int> changes{0};
    std::atomic<int> changesInCapture{0};
    TestSupport::CFunctionCommand changeCommand{[this] {
        changes.fetch_add(1);
        if (hostCapture.IsCapturing())
            changesInCapture.fetch_add(1);
    }};
    Vantry::Containers::CNamedAttributes attrs;
    std::atomic<int> destroyed{0};
    std::unique_ptr<Vantry::AppEngine::ICustomAction> action;
};

TEST_F(LoadAudioPluginActionTest, TheFactoryReadsTheAttributesWithTheirDefaults)
{
    struct Case
    {
        const char* propertyId;
        int slotIndex;
    };
    for (const Case& c : {Case{"dsp.input_property3", 3}, Case{"dsp.input_property", -1}, Case{"slot.plugin", -1},
                          Case{"dsp.input_property12dsp.input_property", 12}})
    {
        attrs.SetValue("plugin_property_id", c.propertyId);
        SlotAction& slot = Make();
        slot.Link(model);
        EXPECT_EQ(slot.GetSlotIndex(), c.slotIndex) << c.propertyId;
    }

    attrs.SetValue("plugin_property_id", "dsp.input_property2");
    attrs.SetValue("sample_rate_param_id", "");
    EXPECT_TRUE(Make().Link(model)) << "an empty sample rate id links dsp.sample_rate";
    EXPECT_EQ(dynamic_cast<SlotAction&>(*action).GetSampleRateParam(), &sampleRate);

    struct NameCase
    {
        const char* noPluginString; // null: absent
        const char* shown;
    };
    for (const NameCase& c : {NameCase{nullptr, "No Plug-in"}, NameCase{"", ""}, NameCase{"Empty", "Empty"}})
    {
        if (c.noPluginString)
            attrs.SetValue("no_plugin_string", c.noPluginString);
        else
            attrs.Remove("no_plugin_string");
        name.SetValue("before");
        MakeAndLink();
        EXPECT_EQ(std::string(name.GetValue()), c.shown);
    }

    struct FlagCase
    {
        const char* text;
        bool copyPaste;
    };
    for (const FlagCase& c : {FlagCase{"0", false}, FlagCase{"false", false}, FlagCase{"no", true},
                              FlagCase{"1", true}})
    {
        attrs.SetValue("enable_copy_paste", c.text);
        EXPECT_EQ(Make().GetAttributes().enableCopyPaste, c.copyPaste) << c.text;
    }
    attrs.Remove("enable_copy_paste");
    EXPECT_TRUE(Make().GetAttributes().enableCopyPaste);
}

TEST_F(LoadAudioPluginActionTest, ListsKeepTheirEmptyPiecesAndLookupsLogTheTwoMessages)
{
    attrs.SetValue("mapping_parameters_ids", "slot.c1;;slot.c2");
    attrs.SetValue("mapping_parameters_names_strings_ids", "slot.c1");
    attrs.SetValue("plugin_bypass_param_id", "slot.nothing");
    SlotAction& slot = MakeAndLink();
    ASSERT_EQ(slot.GetMappingControls().size(), 3u);
    EXPECT_EQ(slot.GetMappingControls()[0], &controls[0]);
    EXPECT_EQ(slot.GetMappingControls()[1], nullptr);
    EXPECT_EQ(slot.GetMappingControls()[2], &controls[1]);
    ASSERT_EQ(slot.GetMappingNames().size(), 1u);
    EXPECT_EQ(slot.GetMappingNames()[0], nullptr);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"slot.nothing: Unknown identifier (object does not exist).",
                                                      ": Unknown identifier (object does not exist).",
                                                      "slot.c1: Unknown object identifier (wrong object type)."}));
}

TEST_F(LoadAudioPluginActionTest, LinkAnswersFalseWithoutTheObjectsItNeeds)
{
    struct Case
    {
        const char* attribute;
        const char* value;
    };
    for (const Case& c : {Case{"plugin_property_id", "slot.none"}, Case{"sample_rate_param_id", "slot.none"},
                          Case{"plugin_property_id", "slot.name"}})
    {
        Vantry::Containers::CNamedAttributes saved(attrs);
        attrs.SetValue(c.attribute, c.value);
        EXPECT_FALSE(Make().Link(model)) << c.attribute << "=" << c.value;
        attrs = saved;
    }

    // Without "alive".
    PluginActionsTest::CActionsModel noAlive;
    noAlive.Add("dsp.input_property2", *model.FindObject("dsp.input_property2"));
    noAlive.Add("dsp.sample_rate", *model.FindObject("dsp.sample_rate"));
    EXPECT_FALSE(Make().Link(noAlive));
    EXPECT_TRUE(Make().Link(model));

    // A sub-action that does not link.
    CSlotFileActionFactory saveFactory, loadFactory;
    PH::SetObjectFileActions({&saveFactory, &loadFactory, &SetSlotLoadPath});
    attrs.SetValue("load_save_object_id", "slot.object");
    EXPECT_TRUE(Make().Link(model));
    loadFactory.links = false;
    EXPECT_FALSE(Make().Link(model));
    EXPECT_EQ(saveFactory.objectIds, (std::vector<std::string>{"slot.object", "slot.object"}));
    PH::SetObjectFileActions({});
    EXPECT_FALSE(Make().Link(model)) << "the object file entries cannot be made";
}

TEST_F(LoadAudioPluginActionTest, LinkingTwiceIsHarmlessAndUnlinkGivesThePluginBack)
{
    CSlotPlugin& plugin = Load();
    PH::IAudioPluginItem* pItem = HeldItem();
    const int before = pItem->GetRefCount();
    SlotAction& slot = MakeAndLink();
    EXPECT_EQ(pItem->GetRefCount(), before + 1);
    EXPECT_TRUE(slot.Link(model));
    EXPECT_EQ(pItem->GetRefCount(), before + 1);
    EXPECT_EQ(plugin.Param(0).Listeners(), 1);
    EXPECT_EQ(std::string(name.GetValue()), "Echo");
    EXPECT_EQ(loaded.GetValue(), 1.0);
    slot.Unlink();
    EXPECT_EQ(pItem->GetRefCount(), before);
    EXPECT_EQ(plugin.Param(0).Listeners(), 0);
    slot.Unlink();
    EXPECT_EQ(pItem->GetRefCount(), before);
}

TEST_F(LoadAudioPluginActionTest, SlotsWithTheSameFoldersShareOneSelectMenu)
{
    const size_t menusBefore = SlotAction::GetSharedDirectoryMenuCount();
    attrs.SetValue("load_save_object_id", "slot.object");
    attrs.SetValue("load_save_directories", "/nowhere/a");
    attrs.SetValue("load_save_file_types", "*.xml");
    PH::CLoadAudioPluginActionFactory factory(&hostCapture, &changeCommand);
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pFirst(factory.Create(attrs));
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pSecond(factory.Create(attrs));
    attrs.SetValue("load_save_directories", "/nowhere/b");
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pOther(factory.Create(attrs));
    auto& first = dynamic_cast<SlotAction&>(*pFirst);
    auto& second = dynamic_cast<SlotAction&>(*pSecond);
    auto& other = dynamic_cast<SlotAction&>(*pOther);
    ASSERT_NE(first.GetSharedDirectoryMenu(), nullptr);
    EXPECT_EQ(first.GetSharedDirectoryMenu(), second.GetSharedDirectoryMenu());
    EXPECT_STREQ(first.GetSharedDirectoryMenu()->GetTitle(), "Select");
    EXPECT_NE(other.GetSharedDirectoryMenu(), first.GetSharedDirectoryMenu());
    EXPECT_EQ(SlotAction::GetSharedDirectoryMenuCount(), menusBefore + 2);
    pFirst.reset();
    ASSERT_NE(second.GetSharedDirectoryMenu(), nullptr);
    EXPECT_STREQ(second.GetSharedDirectoryMenu()->GetTitle(), "Select");
    EXPECT_EQ(SlotAction::GetSharedDirectoryMenuCount(), menusBefore + 2);
    pSecond.reset();
    pOther.reset();
    EXPECT_EQ(SlotAction::GetSharedDirectoryMenuCount(), menusBefore);
}

TEST_F(LoadAudioPluginActionTest, TheSameHolderAgainChangesNothing)
{
    CSlotPlugin& plugin = Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    PH::CPluginEditorWindow* pWindow = slot.GetEditorWindow();
    ASSERT_NE(pWindow, nullptr);
    ASSERT_TRUE(pWindow->IsCreated());
    const size_t opens = plugin.editor.calls.size();
    slot.OnPluginPropertyChanged();
    EXPECT_EQ(slot.GetEditorWindow(), pWindow);
    EXPECT_EQ(plugin.editor.calls.size(), opens) << "no window rebuilt";
    EXPECT_EQ(plugin.Param(0).Listeners(), 1) << "no subscription added";
}

TEST_F(LoadAudioPluginActionTest, AnotherLoadedPluginKeepsTheWindowAndSwapsItsEditor)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    PH::CPluginEditorWindow* pWindow = slot.GetEditorWindow();
    ASSERT_NE(pWindow, nullptr);
    xParam.SetValue(120);
    yParam.SetValue(80);
    EXPECT_EQ(pWindow->GetPosition().GetX(), 120);
    CSlotPlugin& second = Load({"Delay"});
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(slot.GetEditorWindow(), pWindow);
    EXPECT_EQ(second.editor.openViews, 1);
    EXPECT_EQ(std::string(name.GetValue()), "Delay");
    EXPECT_EQ(xParam.GetValue(), 120);
    EXPECT_EQ(yParam.GetValue(), 80);
    EXPECT_EQ(LastTitle(*pWindow), "FX Delay");
    EXPECT_EQ(show.GetValue(), 1.0) << "the swap is no close by the user";
}

TEST_F(LoadAudioPluginActionTest, TheEditorWindowFollowsTheWidgetClosingAndOpening)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    widget.Close();
    EXPECT_FALSE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 1.0);
    ASSERT_TRUE(widget.CreateNativeNSView(
        static_cast<NSView*>(AppKitTest::Msg<id>(owner.GetOwnNativeWindow(), "contentView"))));
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
}

TEST_F(LoadAudioPluginActionTest, AReferenceThatDidNotLoadDismantlesTheEditorInOneHostGesture)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    bypass.SetValue(1.0);
    const int begins = hostCapture.begins.load();
    LoadMissing();
    EXPECT_EQ(error.GetValue(), 1.0);
    EXPECT_EQ(loaded.GetValue(), 0.0);
    EXPECT_EQ(bypass.GetValue(), 0.0);
    EXPECT_EQ(std::string(name.GetValue()), "Plug-In Missing!");
    EXPECT_EQ(slot.GetEditorWindow(), nullptr);
    EXPECT_EQ(xParam.GetValue(), SlotAction::kCenteredPosition);
    EXPECT_EQ(yParam.GetValue(), SlotAction::kCenteredPosition);
    EXPECT_EQ(show.GetValue(), 0.0);
    EXPECT_EQ(hostCapture.begins.load(), begins + 1);
    EXPECT_EQ(hostCapture.ends.load(), begins + 1);

    // A value that is no plug-in value at all.
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_EQ(std::string(name.GetValue()), "No Plug-in");
}

TEST_F(LoadAudioPluginActionTest, PositionParamsPlaceOrCentreTheWindow)
{
    Load();
    xParam.SetValue(300);
    yParam.SetValue(200);
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    PH::CPluginEditorWindow* pWindow = slot.GetEditorWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->GetPosition().GetX(), 300);
    EXPECT_EQ(pWindow->GetPosition().GetY(), 200);
    xParam.SetValue(SlotAction::kCenteredPosition);
    const Vantry::Core::C2DPoint centred = pWindow->GetPosition();
    EXPECT_NE(centred.GetX(), 300);
    pWindow->Center();
    EXPECT_EQ(pWindow->GetPosition().GetX(), centred.GetX());
    EXPECT_EQ(pWindow->GetPosition().GetY(), centred.GetY());

    // Moving the window writes both params.
    pWindow->SetPosition(Vantry::Core::C2DPoint(40, 50));
    EXPECT_EQ(xParam.GetValue(), 40);
    EXPECT_EQ(yParam.GetValue(), 50);
    EXPECT_EQ(pWindow->GetPosition().GetX(), 40);
}

TEST_F(LoadAudioPluginActionTest, AHostedGestureGivesOneImmediateChangeAndOneRecordedChange)
{
    for (bool trackUndo : {true, false})
    {
        SCOPED_TRACE(trackUndo);
        CSlotPlugin& plugin = Load();
        MakeAndLink();
        undo.SetValue(trackUndo ? 1.0 : 0.0);
        changes = 0;
        changesInCapture = 0;
        const int begins = hostCapture.begins.load();
        plugin.Param(0).BeginCapture();
        for (int i = 1; i <= 10; ++i)
            plugin.Param(0).SetValue(i / 10.0);
        Drain();
        EXPECT_EQ(changes.load(), 1);
        EXPECT_EQ(changesInCapture.load(), 0);
        plugin.Param(0).EndCapture();
        Drain();
        EXPECT_EQ(changes.load(), trackUndo ? 2 : 1);
        EXPECT_EQ(changesInCapture.load(), trackUndo ? 1 : 0);
        EXPECT_EQ(hostCapture.begins.load(), begins + (trackUndo ? 1 : 0));
    }
}

TEST_F(LoadAudioPluginActionTest, GesturesAndBypassFromAnotherThreadReachTheModelThread)
{
    CSlotPlugin& plugin = Load({"Echo", true, true, 2});
    SlotAction& slot = MakeAndLink();
    EXPECT_FALSE(slot.HasBypassPoll());
    std::thread hosted([&plugin] {
        for (int gesture = 0; gesture < 20; ++gesture)
        {
            plugin.Param(gesture % 2).BeginCapture();
            plugin.Param(gesture % 2).SetValue(gesture / 20.0);
            plugin.Param(gesture % 2).EndCapture();
        }
        plugin.processor.SetBypass(true);
        plugin.processor.bypassEvent.Notify();
    });
    hosted.join();
    Drain();
    Drain();
    EXPECT_GE(changes.load(), 2);
    EXPECT_GE(changesInCapture.load(), 1);
    EXPECT_EQ(hostCapture.begins.load(), hostCapture.ends.load());
    EXPECT_EQ(hostCapture.depth.load(), 0);
    EXPECT_EQ(bypass.GetValue(), 1.0);
}

TEST_F(LoadAudioPluginActionTest, ClosingTheEditorWindowResetsShowEditorInOneHostGesture)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    const int begins = hostCapture.begins.load();
    ASSERT_TRUE(NSWindowTestPressCloseButton(slot.GetEditorWindow()->GetOwnNativeWindow()));
    EXPECT_EQ(show.GetValue(), 0.0);
    EXPECT_EQ(hostCapture.begins.load(), begins + 1);
    EXPECT_EQ(hostCapture.ends.load(), begins + 1);
    EXPECT_FALSE(slot.GetEditorWindow()->IsCreated());

    // And the param opens it again.
    show.SetValue(1.0);
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
}

TEST_F(LoadAudioPluginActionTest, AProcessorWithoutBypassEventIsPolledWhileWidgetAndParamAreLinked)
{
    CSlotPlugin& plugin = Load();
    SlotAction& slot = MakeAndLink();
    EXPECT_TRUE(slot.HasBypassPoll());
    plugin.processor.SetBypass(true);
    Advance(SlotAction::kBypassPollMs - 10);
    EXPECT_EQ(bypass.GetValue(), 0.0);
    Advance(10);
    EXPECT_EQ(bypass.GetValue(), 1.0);
    bypass.SetValue(0.0);
    EXPECT_FALSE(plugin.processor.IsBypassed()) << "the param sets the processor";

    attrs.Remove("plugin_bypass_param_id");
    EXPECT_FALSE(MakeAndLink().HasBypassPoll());
}

TEST_F(LoadAudioPluginActionTest, TheCustomNameTitlesTheWindow)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    EXPECT_EQ(LastTitle(*slot.GetEditorWindow()), "FX Echo");
    custom.SetValue("Lead");
    EXPECT_EQ(std::string(name.GetValue()), "Lead");
    EXPECT_EQ(LastTitle(*slot.GetEditorWindow()), "FX Lead / Echo");
}

TEST_F(LoadAudioPluginActionTest, TheLoadErrorReportNamesTheReference)
{
    SlotAction& slot = MakeAndLink();
    LoadMissing();
    slot.ShowHideEditor(true, true);
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    Vantry::Audio::VSTHost::CVSTPluginPropertyValue vst;
    vst.SetPlugin(nullptr, "/plugins/Gone.so", 1234);
    property.SetValue(vst);
    slot.ShowHideEditor(true, true);
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].messageText, "Error Loading Test");
    EXPECT_EQ(records[0].informativeText, "Could not load the following plug-in:\nTest\n\nPlease check that your "
                                          "plug-in is properly installed and 64-bit compatible.\n");
    EXPECT_EQ(records[0].style, NSAlertStyleInformational);
    EXPECT_EQ(records[1].messageText, std::string("Error Loading ") + vst.GetPluginName().GetString());
    EXPECT_EQ(records[1].informativeText,
              std::string("Could not load the following plug-in:\n") + vst.GetPath().GetString()
                  + "\n\nPlease check that your VST plug-in is properly installed and 64-bit compatible.\n\n"
                    "You may also want to verify your vst plug-ins directory in the preferences.");
    EXPECT_EQ(show.GetValue(), 0.0);
}

TEST_F(LoadAudioPluginActionTest, APluginWithoutEditorGetsTheGenericEditorOnce)
{
    PH::SetHostedGenericEditorMaker(&MakeSlotGenericEditor);
    CSlotGenericEditor::Made() = 0;
    show.SetValue(1.0);
    Load({"Plain", false});
    SlotAction& slot = MakeAndLink();
    EXPECT_FALSE(slot.HasGenericEditor()) << "without a generic editor skin the window shows nothing";
    ASSERT_NE(slot.GetEditorWindow(), nullptr);

    attrs.SetValue("generic_editor_skin_path", "/skins/generic.xml");
    SlotAction& withSkin = MakeAndLink();
    EXPECT_TRUE(withSkin.HasGenericEditor());
    EXPECT_EQ(CSlotGenericEditor::Made(), 1);
    EXPECT_EQ(CSlotGenericEditor::Alive(), 1);
    withSkin.OpenEditorWindow();
    EXPECT_EQ(CSlotGenericEditor::Made(), 1) << "the same plug-in keeps its generic editor";
    Load({"Other", false});
    EXPECT_EQ(CSlotGenericEditor::Made(), 2);
    EXPECT_EQ(CSlotGenericEditor::Alive(), 1);
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    EXPECT_EQ(CSlotGenericEditor::Alive(), 0);
}

TEST_F(LoadAudioPluginActionTest, QueuedWorkOfAnUnlinkedOrDestroyedActionDoesNothing)
{
    CSlotQueueInvoker queue;
    model.pInvoker = &queue;
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy);
        CSlotPlugin& plugin = Load({"Echo", true, true, 1});
        SlotAction& slot = MakeAndLink();
        changes = 0;
        plugin.Param(0).BeginCapture();
        plugin.Param(0).SetValue(0.5);
        plugin.Param(0).EndCapture();
        plugin.processor.SetBypass(true);
        plugin.processor.bypassEvent.Notify();
        slot.Unlink();
        if (destroy)
            action.reset();
        EXPECT_EQ(queue.RunAll(), 3);
        EXPECT_EQ(changes.load(), 0);
        EXPECT_EQ(bypass.GetValue(), 0.0);
    }
    action.reset();
    model.pInvoker = &loop;
}

TEST_F(LoadAudioPluginActionTest, DestroyingALinkedActionLeavesNothingBehind)
{
    CSlotPlugin& plugin = Load();
    show.SetValue(1.0);
    MakeAndLink();
    PH::IAudioPluginItem* pItem = HeldItem();
    const int held = pItem->GetRefCount();
    action.reset();
    EXPECT_EQ(pItem->GetRefCount(), held - 1);
    EXPECT_EQ(plugin.Param(0).Listeners(), 0);
    // None of these reaches the destroyed action.
    show.SetValue(0.0);
    bypass.SetValue(1.0);
    xParam.SetValue(10);
    custom.SetValue("After");
    alive.SetValue(0.0);
    Load({"Next"});
    AppKitTest::Msg(widget.GetNativeHandle(), "removeFromSuperview");
    EXPECT_EQ(std::string(name.GetValue()), "Echo");
}

TEST_F(LoadAudioPluginActionTest, ASlotWithoutAliveShowsItsEditorWindow)
{
    Load();
    show.SetValue(1.0);
    PluginActionsTest::CActionsModel noAlive;
    for (const char* pId : {"dsp.input_property2", "dsp.sample_rate", "vantryUI.widget", "slot.show"})
        noAlive.Add(pId, *model.FindObject(pId));
    SlotAction& slot = Make();
    EXPECT_FALSE(slot.Link(noAlive));
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
    EXPECT_TRUE(slot.GetEditorWindow()->IsVisible());
}

TEST_F(LoadAudioPluginActionTest, LongListsAreGroupedInSubMenusOfTwenty)
{
    struct Case
    {
        int groupSize;
        int items;
        std::vector<int> expected; // items per sub-menu, or the menu's own count
    };
    for (const Case& c : {Case{20, 21, {20, 1}}, Case{20, 20, {20}}, Case{0, 21, {21}}})
    {
        GUI::CMenu menu("Presets");
        GUI::IMenu* pGroup = nullptr;
        for (int i = 0; i < c.items; ++i)
        {
            auto* pItem = new Objects::CAction();
            pItem->GetDescription().SetName(("P" + std::to_string(i)).c_str());
            SlotAction::AddGroupedMenuItem(menu, pItem, pGroup, c.groupSize);
        }
        if (c.groupSize < 1)
        {
            EXPECT_EQ(menu.GetItemCount(), c.items);
            continue;
        }
        ASSERT_EQ(menu.GetItemCount(), static_cast<int>(c.expected.size()));
        NSMenu* native = menu.GetNativeMenu();
        for (size_t g = 0; g < c.expected.size(); ++g)
        {
            id item = AppKitTest::Msg<id>(native, "itemAtIndex:", NSInteger(g));
            const std::string title = AppKitTest::Msg<const char*>(AppKitTest::Msg<id>(item, "title"), "UTF8String");
            EXPECT_EQ(title, "P" + std::to_string(g * 20) + " ...");
            EXPECT_EQ(AppKitTest::Msg<NSInteger>(AppKitTest::Msg<id>(item, "submenu"), "numberOfItems"),
                      NSInteger(c.expected[g]));
        }
    }
}

TEST_F(LoadAudioPluginActionTest, AChosenObjectFileLoadsClearsTheMappingAndShowsTheEditor)
{
    CSlotFileActionFactory saveFactory, loadFactory;
    PH::SetObjectFileActions({&saveFactory, &loadFactory, &SetSlotLoadPath});
    attrs.SetValue("load_save_object_id", "slot.object");
    Load();
    SlotAction& slot = MakeAndLink();
    EXPECT_EQ(slot.GetEditorWindow(), nullptr);
    slot.GetChosenFile().SetValue("/objects/chosen.xml");
    slot.OnObjectFileChosen();
    auto* pLoad = dynamic_cast<CSlotFileAction*>(slot.GetObjectLoadAction());
    ASSERT_NE(pLoad, nullptr);
    EXPECT_EQ(pLoad->executedPaths, (std::vector<std::string>{"/objects/chosen.xml"}));
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 1.0);
    slot.OnObjectFileChosen();
    EXPECT_EQ(pLoad->executedPaths.size(), 2u);
    EXPECT_EQ(pLoad->pMessageLog, &log);
}

TEST_F(LoadAudioPluginActionTest, TheEditorRegistersTheThreeFactories)
{
    CSlotAppModel editor;
    PH::RegisterHostedPluginActionFactories(editor, hostCapture, changeCommand);
    EXPECT_EQ(editor.names, (std::vector<std::string>{"load_plugin_action", "PluginHost::ShowPluginMenu",
                                                      "PluginHost::LoadPluginPreset"}));
    for (size_t i = 0; i < 2; ++i)
    {
        std::unique_ptr<Vantry::AppEngine::ICustomAction> pMade(editor.factories[i]->Create(attrs));
        EXPECT_NE(dynamic_cast<SlotAction*>(pMade.get()), nullptr);
    }
}

} // namespace LoadPluginSlotTest
