// The plug-in slot action: the factory's attributes, the links and their messages, the shared
// "Select" menus, and the runtime that follows the slot's plug-in (names, params, the editor
// window, bypass, hosted gestures and the work queued on the model's thread).

#include "AudioPluginHost/PluginSlotTestSupport.h"
#include "System/FileSystemTestSupport.h"
#include "Vantry/AppEngine/GUIActions/CSaveObjectAction.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/DataModel/ModelValueSerializers.h"

namespace LoadPluginSlotTest {

using namespace PluginSlotTest;

// Drives the slot action over fake plug-ins and checks what it writes back into the model, its
// windows, its menus and its log. A test first fills the attributes, which are read when an action
// is made, then links the action to the model; from then on a new property value, a changed param
// or a notice from the plug-in sets the action to work. The fixture keeps the latest action it
// made in one member, so a test that needs two slots at once makes the others with a factory of
// its own. Work that comes from hosted params is queued on the model's invoker, so those tests
// drain the loop before they compare anything.
class LoadAudioPluginActionTest : public CPluginSlotFixture
{
};

// The slot index is the number behind "dsp.input_property": "dsp.input_property3" gives 3, and the
// bare id or an id of another form gives -1. Text after the digits does not disturb it, as the
// case that gives 12 shows.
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
        // The answer of Link is not looked at, because this loop compares the index alone.
        slot.Link(model);
        EXPECT_EQ(slot.GetSlotIndex(), c.slotIndex) << c.propertyId;
    }

    // The id goes back to a property the fixture's model holds, so that Link can succeed and the
    // sample rate lookup decides the result.
    attrs.SetValue("plugin_property_id", "dsp.input_property2");
    attrs.SetValue("sample_rate_param_id", "");
    EXPECT_TRUE(Make().Link(model)) << "an empty sample rate id links dsp.sample_rate";
    EXPECT_EQ(dynamic_cast<SlotAction&>(*action).GetSampleRateParam(), &sampleRate);

    // An absent attribute and an empty one differ: the default text "No Plug-in" stands in for the
    // absent one, while an empty string is kept and shown as empty.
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
        // The name is overwritten first, so the empty text expected in the second case can come
        // only from linking.
        name.SetValue("before");
        MakeAndLink();
        EXPECT_EQ(std::string(name.GetValue()), c.shown);
    }

    struct FlagCase
    {
        const char* text;
        bool copyPaste;
    };
    // "0" and "false" turn the flag off. Other text such as "no" leaves it on, and so does a
    // missing attribute.
    for (const FlagCase& c : {FlagCase{"0", false}, FlagCase{"false", false}, FlagCase{"no", true},
                              FlagCase{"1", true}})
    {
        attrs.SetValue("enable_copy_paste", c.text);
        EXPECT_EQ(Make().GetAttributes().enableCopyPaste, c.copyPaste) << c.text;
    }
    attrs.Remove("enable_copy_paste");
    EXPECT_TRUE(Make().GetAttributes().enableCopyPaste);
}

// Splitting "slot.c1;;slot.c2" gives three entries, and the empty middle piece is looked up like
// an id and logged. A lookup that fails leaves a null in its place, so the entries after it keep
// their index.
TEST_F(LoadAudioPluginActionTest, ListsKeepTheirEmptyPiecesAndLookupsLogTheTwoMessages)
{
    attrs.SetValue("mapping_parameters_ids", "slot.c1;;slot.c2");
    // A control's id is given where a string is expected: the object exists but has the wrong
    // type, which gives the second of the two messages.
    attrs.SetValue("mapping_parameters_names_strings_ids", "slot.c1");
    attrs.SetValue("plugin_bypass_param_id", "slot.nothing");
    SlotAction& slot = MakeAndLink();
    ASSERT_EQ(slot.GetMappingControls().size(), 3u);
    EXPECT_EQ(slot.GetMappingControls()[0], &controls[0]);
    EXPECT_EQ(slot.GetMappingControls()[1], nullptr);
    EXPECT_EQ(slot.GetMappingControls()[2], &controls[1]);
    ASSERT_EQ(slot.GetMappingNames().size(), 1u);
    EXPECT_EQ(slot.GetMappingNames()[0], nullptr);
    // The order of the messages is the order of the lookups: the bypass param, then the mapping
    // controls, then the names.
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
        // The copy puts the attributes back after each round, so each case fails on its own
        // attribute and not on one left over from the case before.
        Vantry::Containers::CNamedAttributes saved(attrs);
        attrs.SetValue(c.attribute, c.value);
        EXPECT_FALSE(Make().Link(model)) << c.attribute << "=" << c.value;
        attrs = saved;
    }

    // Without "alive".
    PluginActionsTest::CActionsModel noAlive;
    // Both required objects are added under their usual ids, so the missing "alive" is what makes
    // this Link fail. The same attributes link again with the full model just below.
    noAlive.Add("dsp.input_property2", *model.FindObject("dsp.input_property2"));
    noAlive.Add("dsp.sample_rate", *model.FindObject("dsp.sample_rate"));
    EXPECT_FALSE(Make().Link(noAlive));
    EXPECT_TRUE(Make().Link(model));

    // A sub-action that does not link.
    CSlotFileActionFactory saveFactory, loadFactory;
    // The save and load makers are installed outside the action, and they come into play once
    // load_save_object_id names an object.
    PH::SetObjectFileActions({&saveFactory, &loadFactory, &SetSlotLoadPath});
    attrs.SetValue("load_save_object_id", "slot.object");
    EXPECT_TRUE(Make().Link(model));
    // One sub-action that refuses to link is enough to make the whole slot's Link answer false.
    loadFactory.links = false;
    EXPECT_FALSE(Make().Link(model));
    // Two entries, one for each of the two actions made above: the save action is made for the
    // slot's object even when the load action then fails to link.
    EXPECT_EQ(saveFactory.objectIds, (std::vector<std::string>{"slot.object", "slot.object"}));
    // With the makers taken away, load_save_object_id is still set, so the slot asks for entries
    // that nobody can make.
    PH::SetObjectFileActions({});
    EXPECT_FALSE(Make().Link(model)) << "the object file entries cannot be made";
}

// The slot holds one reference on the plug-in item while it is linked. A second Link must not take
// another, and a second Unlink must not give back one it no longer holds, or the item would be
// kept too long or freed too early.
TEST_F(LoadAudioPluginActionTest, LinkingTwiceIsHarmlessAndUnlinkGivesThePluginBack)
{
    CSlotPlugin& plugin = Load();
    PH::IAudioPluginItem* pItem = HeldItem();
    // Other holders, such as the property's value, have references of their own, so the counts are
    // compared with this starting value.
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

// Two slots on one plug-in: the first sets the plug-in's change invoker; the second is refused
// it, says so in the log, and its release leaves the first one's invoker set.
TEST_F(LoadAudioPluginActionTest, ASecondSlotOnThePluginLeavesTheChangeInvokerToTheFirst)
{
    // The fixture's slot is linked before the second one, and both are linked before the plug-in
    // is loaded, so the load reaches two waiting slots and the first gets the invoker.
    SlotAction& first = MakeAndLink();
    PH::CLoadAudioPluginActionFactory factory(&hostCapture, &changeCommand);
    factory.SetMessageLog(&log);
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pSecond(factory.Create(attrs));
    auto& second = dynamic_cast<SlotAction&>(*pSecond);
    ASSERT_TRUE(second.Link(model));
    // Linking may log messages of its own; after this the log holds what the load causes.
    log.messages.clear();
    CSlotPlugin& plugin = Load();
    CSlotHostedParams& params = plugin.processor.hosted;
    // The address of this variable serves as an owner key. SetChangeInvoker answers false while
    // another owner's invoker is set, which makes it a test of who holds it.
    const int probe = 0;
    EXPECT_FALSE(params.SetChangeInvoker(&loop, &probe)) << "the first slot's invoker is set";
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "The hosted plug-in's parameter changes already go to another slot's thread: "
                               "this slot hears them on the thread that makes them.");

    second.Unlink();
    EXPECT_FALSE(params.SetChangeInvoker(&loop, &probe)) << "the second slot's release leaves it";
    first.Unlink();
    // Now that the first slot has let go, the call succeeds and the probe itself becomes the
    // owner. It has to be cleared again, because the key is the address of a local variable.
    EXPECT_TRUE(params.SetChangeInvoker(&loop, &probe));
    params.ClearChangeInvoker(&probe);
}

TEST_F(LoadAudioPluginActionTest, SlotsWithTheSameFoldersShareOneSelectMenu)
{
    // The count covers the menus of all slots and not just those made here, so the expectations
    // are relative to this value.
    const size_t menusBefore = SlotAction::GetSharedDirectoryMenuCount();
    attrs.SetValue("load_save_object_id", "slot.object");
    attrs.SetValue("load_save_directories", "/nowhere/a");
    attrs.SetValue("load_save_file_types", "*.xml");
    PH::CLoadAudioPluginActionFactory factory(&hostCapture, &changeCommand);
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pFirst(factory.Create(attrs));
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pSecond(factory.Create(attrs));
    // The first two actions have already read their attributes, so the new folder affects the
    // third one alone.
    attrs.SetValue("load_save_directories", "/nowhere/b");
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pOther(factory.Create(attrs));
    auto& first = dynamic_cast<SlotAction&>(*pFirst);
    auto& second = dynamic_cast<SlotAction&>(*pSecond);
    auto& other = dynamic_cast<SlotAction&>(*pOther);
    ASSERT_NE(first.GetSharedDirectoryMenu(), nullptr);
    EXPECT_EQ(first.GetSharedDirectoryMenu(), second.GetSharedDirectoryMenu());
    EXPECT_STREQ(first.GetSharedDirectoryMenu()->GetTitle(), "Select");
    EXPECT_NE(other.GetSharedDirectoryMenu(), first.GetSharedDirectoryMenu());
    // Three slots but two more menus: one shared by the pair on "/nowhere/a" and one for
    // "/nowhere/b".
    EXPECT_EQ(SlotAction::GetSharedDirectoryMenuCount(), menusBefore + 2);
    // The slot that was made first goes first. The menu has to survive it for as long as the
    // second slot uses it, and it goes away with its last user.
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
    // The fake editor records the calls made to it, so an unchanged size means the editor was
    // neither closed nor opened again.
    const size_t opens = plugin.editor.calls.size();
    // Called directly, with the property still holding the same plug-in, to stand for a change
    // notice that brings nothing new.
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
    // The position set here has to outlast the swap. A reference that did not load resets both
    // params to the centred position, but a new plug-in that loads must not.
    xParam.SetValue(120);
    yParam.SetValue(80);
    EXPECT_EQ(pWindow->GetPosition().GetX(), 120);
    CSlotPlugin& second = Load({"Delay"});
    // The first plug-in is gone at this point, so neither the slot nor the window that stays open
    // still holds it.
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
    // Closing the widget takes down the native window but keeps the window object and leaves show
    // at 1.0. That value is what lets the window come back when the widget opens again.
    widget.Close();
    EXPECT_FALSE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 1.0);
    // The widget gets a new native view inside the owner's window; no param is touched, so the
    // widget's opening alone brings the editor back.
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
    // Bypass is switched on first, so that its return to 0.0 below is a change made by the slot.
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
    // Bypass, both positions and show are all reset, yet the host sees a single begin and a single
    // end around them.
    EXPECT_EQ(hostCapture.begins.load(), begins + 1);
    EXPECT_EQ(hostCapture.ends.load(), begins + 1);

    // A value that is no plug-in value at all.
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    // Error marks a reference that could not be loaded. A slot that is just empty clears it and
    // shows the default name.
    EXPECT_EQ(error.GetValue(), 0.0);
    EXPECT_EQ(std::string(name.GetValue()), "No Plug-in");
}

TEST_F(LoadAudioPluginActionTest, PositionParamsPlaceOrCentreTheWindow)
{
    Load();
    // The position is set before linking, so the window has to take it over when it opens and not
    // only on later changes.
    xParam.SetValue(300);
    yParam.SetValue(200);
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    PH::CPluginEditorWindow* pWindow = slot.GetEditorWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->GetPosition().GetX(), 300);
    EXPECT_EQ(pWindow->GetPosition().GetY(), 200);
    // Setting x alone to the special value centres the window on both axes, although y still holds
    // 200: the explicit Center call below moves neither coordinate.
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

// Ten values set within one gesture merge into one immediate change outside any host capture. With
// undo tracking on, the end of the gesture adds one recorded change inside a host begin and end,
// so the total is 2; with it off the total stays 1.
TEST_F(LoadAudioPluginActionTest, AHostedGestureGivesOneImmediateChangeAndOneRecordedChange)
{
    for (bool trackUndo : {true, false})
    {
        SCOPED_TRACE(trackUndo);
        CSlotPlugin& plugin = Load();
        MakeAndLink();
        undo.SetValue(trackUndo ? 1.0 : 0.0);
        // The counters are cleared after loading and linking, so changes caused by the setup do
        // not count.
        changes = 0;
        changesInCapture = 0;
        const int begins = hostCapture.begins.load();
        plugin.Param(0).BeginCapture();
        for (int i = 1; i <= 10; ++i)
            plugin.Param(0).SetValue(i / 10.0);
        // The values wait in the loop until it is drained, which is why the ten of them are seen
        // as one change.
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
    // The fields are the name, whether it has an editor, whether it has a bypass event, and the
    // number of params. With a bypass event the slot needs no poll.
    CSlotPlugin& plugin = Load({"Echo", true, true, 2});
    SlotAction& slot = MakeAndLink();
    EXPECT_FALSE(slot.HasBypassPoll());
    std::thread hosted([&plugin] {
        // Gestures 0 to 19 alternate between params 0 and 1, so the changes of two params have to
        // be carried across threads in turn.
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
    // The second drain runs whatever the commands of the first one queued.
    Drain();
    // Only lower bounds can be expected: how many changes merge depends on when the loop runs
    // between the gestures. The begins and ends have to match however that falls out.
    EXPECT_GE(changes.load(), 2);
    EXPECT_GE(changesInCapture.load(), 1);
    EXPECT_EQ(hostCapture.begins.load(), hostCapture.ends.load());
    EXPECT_EQ(hostCapture.depth.load(), 0);
    EXPECT_EQ(bypass.GetValue(), 1.0);
}

// A gesture that ends while its record waits for the model thread, and the next one begins and
// changes a value before that record runs: both changes are recorded, at the second's end.
TEST_F(LoadAudioPluginActionTest, AGestureBegunBeforeThePreviousOneIsRecordedIsRecordedWithIt)
{
    CSlotPlugin& plugin = Load({"Echo", true, true, 2});
    MakeAndLink();
    Drain();
    const int before = changesInCapture.load();
    // The first promise tells that the loop is inside the command, and the second lets it go on.
    // Without the wait on the first, the loop might handle the gesture's work before it is
    // blocked.
    std::promise<void> held;
    std::promise<void> release;
    loop.InvokeAsync(new TestSupport::CFunctionCommand([&held, &release] {
        held.set_value();
        release.get_future().wait();
    }),
        true);
    held.get_future().wait();
    // Param 0 goes through a whole gesture, while param 1 begins and changes but does not end. The
    // record of the first gesture is therefore still waiting when the second is already open.
    std::thread hosted([&plugin] {
        plugin.Param(0).BeginCapture();
        plugin.Param(0).SetValue(0.25);
        plugin.Param(0).EndCapture();
        plugin.Param(1).BeginCapture();
        plugin.Param(1).SetValue(0.75);
    });
    hosted.join();
    release.set_value();
    Drain();
    EXPECT_EQ(changesInCapture.load(), before) << "nothing is recorded while a gesture is open";
    plugin.Param(1).EndCapture();
    Drain();
    // Two gestures give one more recorded change and not two, because the first one's record was
    // put off until no gesture was open.
    EXPECT_EQ(changesInCapture.load(), before + 1);
    EXPECT_EQ(hostCapture.begins.load(), hostCapture.ends.load());
}

TEST_F(LoadAudioPluginActionTest, ClosingTheEditorWindowResetsShowEditorInOneHostGesture)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    const int begins = hostCapture.begins.load();
    // The close button stands for the user. Closing this way sets show back to 0.0, unlike closing
    // the widget, but the window object stays so that the param can open it again.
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
    // The processor changes without telling anyone, so the param can learn of it only at the next
    // poll.
    plugin.processor.SetBypass(true);
    // Ten milliseconds short of the period nothing may have happened yet; the next ten complete
    // it.
    Advance(SlotAction::kBypassPollMs - 10);
    EXPECT_EQ(bypass.GetValue(), 0.0);
    Advance(10);
    EXPECT_EQ(bypass.GetValue(), 1.0);
    bypass.SetValue(0.0);
    EXPECT_FALSE(plugin.processor.IsBypassed()) << "the param sets the processor";

    // With no bypass param there is nothing to keep up to date, so no poll is started.
    attrs.Remove("plugin_bypass_param_id");
    EXPECT_FALSE(MakeAndLink().HasBypassPoll());
}

TEST_F(LoadAudioPluginActionTest, TheCustomNameTitlesTheWindow)
{
    Load();
    show.SetValue(1.0);
    SlotAction& slot = MakeAndLink();
    EXPECT_EQ(LastTitle(*slot.GetEditorWindow()), "FX Echo");
    // The name param shows the custom name alone, while the window title keeps both: "FX Echo"
    // becomes "FX Lead / Echo".
    custom.SetValue("Lead");
    EXPECT_EQ(std::string(name.GetValue()), "Lead");
    EXPECT_EQ(LastTitle(*slot.GetEditorWindow()), "FX Lead / Echo");
}

TEST_F(LoadAudioPluginActionTest, TheLoadErrorReportNamesTheReference)
{
    SlotAction& slot = MakeAndLink();
    LoadMissing();
    // Asking for the editor of a plug-in that did not load shows an error box in place of a
    // window.
    slot.ShowHideEditor(true, true);
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    Vantry::Audio::VSTHost::CVSTPluginPropertyValue vst;
    // This value has a path but no plug-in, which takes the VST form of the report: it names the
    // path and adds the hint about the plug-ins directory.
    vst.SetPlugin(nullptr, "/plugins/Gone.so", 1234);
    property.SetValue(vst);
    slot.ShowHideEditor(true, true);
    const auto records = AppKitTestModalRecords();
    // Two boxes for two requests, so the property changes themselves showed none.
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
    // The count of editors made is shared by all tests in the process, so it starts again from
    // zero.
    CSlotGenericEditor::Made() = 0;
    show.SetValue(1.0);
    // The second field is false: this plug-in has no editor of its own, which is what calls for
    // the generic one.
    Load({"Plain", false});
    SlotAction& slot = MakeAndLink();
    EXPECT_FALSE(slot.HasGenericEditor()) << "without a generic editor skin the window shows nothing";
    ASSERT_NE(slot.GetEditorWindow(), nullptr);

    attrs.SetValue("generic_editor_skin_path", "/skins/generic.xml");
    SlotAction& withSkin = MakeAndLink();
    EXPECT_TRUE(withSkin.HasGenericEditor());
    EXPECT_EQ(CSlotGenericEditor::Made(), 1);
    EXPECT_EQ(CSlotGenericEditor::Alive(), 1);
    // Asking for the window again with the same plug-in must reuse the editor already made.
    withSkin.OpenEditorWindow();
    EXPECT_EQ(CSlotGenericEditor::Made(), 1) << "the same plug-in keeps its generic editor";
    Load({"Other", false});
    // One more was made but one is alive, so the editor of the previous plug-in was destroyed
    // during the change.
    EXPECT_EQ(CSlotGenericEditor::Made(), 2);
    EXPECT_EQ(CSlotGenericEditor::Alive(), 1);
    property.SetValue(Objects::CEmptyDynamicPropertyValue());
    EXPECT_EQ(CSlotGenericEditor::Alive(), 0);
}

// A plug-in's own editor that does not open (it made no view, or no X display shows the
// windows) gives way to the generic editor, and the slot says so; without a generic editor
// skin the window keeps no editor.
TEST_F(LoadAudioPluginActionTest, AnEditorThatDoesNotOpenGivesWayToTheGenericEditor)
{
    PH::SetHostedGenericEditorMaker(&MakeSlotGenericEditor);
    show.SetValue(1.0);
    CSlotPlugin& plugin = Load({"Closed", true});
    // The refusal has to be set before linking, because show is already 1.0 and linking opens the
    // editor at once.
    plugin.editor.refuseOpen = true;
    SlotAction& plain = MakeAndLink();
    ASSERT_NE(plain.GetEditorWindow(), nullptr);
    // The window object exists but has no native window, since there is nothing to put in it.
    EXPECT_EQ(plain.GetEditorWindow()->GetOwnNativeWindow(), nullptr);
    EXPECT_FALSE(plain.HasGenericEditor());
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), "The editor of \"Closed\" did not open (it made no view, or no X display shows "
                                   "the windows); no editor is shown");

    attrs.SetValue("generic_editor_skin_path", "/skins/generic.xml");
    // Cleared so that the message read below comes from the slot with the skin.
    log.messages.clear();
    SlotAction& slot = MakeAndLink();
    EXPECT_TRUE(slot.HasGenericEditor());
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    EXPECT_NE(slot.GetEditorWindow()->GetOwnNativeWindow(), nullptr) << "the generic editor is shown";
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), "The editor of \"Closed\" did not open (it made no view, or no X display shows "
                                   "the windows); the generic editor is shown instead");
    EXPECT_EQ(show.GetValue(), 1.0);
}

TEST_F(LoadAudioPluginActionTest, QueuedWorkOfAnUnlinkedOrDestroyedActionDoesNothing)
{
    // This invoker keeps its commands until RunAll is called, so the slot can be unlinked or
    // destroyed while its work is still waiting.
    CSlotQueueInvoker queue;
    model.pInvoker = &queue;
    // The first round unlinks and keeps the action alive; the second also destroys it, so the
    // queued commands run with no action left to reach.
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
        // The gesture and the bypass notice left three commands. All of them still run, but they
        // change neither the property nor the bypass param.
        EXPECT_EQ(queue.RunAll(), 3);
        EXPECT_EQ(changes.load(), 0);
        EXPECT_EQ(bypass.GetValue(), 0.0);
    }
    // The action goes while the queue still exists, and the model then gets the loop back, because
    // the queue is a local that ends with this test.
    action.reset();
    model.pInvoker = &loop;
}

TEST_F(LoadAudioPluginActionTest, DestroyingALinkedActionLeavesNothingBehind)
{
    CSlotPlugin& plugin = Load();
    show.SetValue(1.0);
    MakeAndLink();
    PH::IAudioPluginItem* pItem = HeldItem();
    // This count includes the linked slot's own reference, so destroying the action must lower it
    // by one, with no Unlink before.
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
    // Both a custom name and another plug-in came after the action was destroyed. The old name
    // shows that nothing listens any more.
    EXPECT_EQ(std::string(name.GetValue()), "Echo");
}

TEST_F(LoadAudioPluginActionTest, ASlotWithoutAliveShowsItsEditorWindow)
{
    Load();
    show.SetValue(1.0);
    PluginActionsTest::CActionsModel noAlive;
    // The model holds what the editor window needs but not "alive". Link then answers false, yet
    // the window is opened and visible all the same.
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
    // With groups of 20, 21 items give sub-menus of 20 and 1, and exactly 20 items give one full
    // sub-menu with no empty one behind it. A size of 0 turns grouping off, and the items stay in
    // the menu itself.
    for (const Case& c : {Case{20, 21, {20, 1}}, Case{20, 20, {20}}, Case{0, 21, {21}}})
    {
        GUI::CMenu menu("Presets");
        // The current sub-menu is kept here from one call to the next and has to start as null for
        // each new menu.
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
            // A sub-menu takes its title from its first item: "P0 ..." for the first and "P20 ..."
            // for the second.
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
    // Show is still 0.0 here, so the window seen later is opened by the choice of a file.
    EXPECT_EQ(slot.GetEditorWindow(), nullptr);
    // The chosen path travels through this param: OnObjectFileChosen reads it and runs the load
    // action with it.
    slot.GetChosenFile().SetValue("/objects/chosen.xml");
    slot.OnObjectFileChosen();
    auto* pLoad = dynamic_cast<CSlotFileAction*>(slot.GetObjectLoadAction());
    ASSERT_NE(pLoad, nullptr);
    EXPECT_EQ(pLoad->executedPaths, (std::vector<std::string>{"/objects/chosen.xml"}));
    ASSERT_NE(slot.GetEditorWindow(), nullptr);
    EXPECT_TRUE(slot.GetEditorWindow()->IsCreated());
    EXPECT_EQ(show.GetValue(), 1.0);
    slot.OnObjectFileChosen();
    // Choosing the same file again loads it again; an equal path is not skipped.
    EXPECT_EQ(pLoad->executedPaths.size(), 2u);
    EXPECT_EQ(pLoad->pMessageLog, &log);
}

TEST_F(LoadAudioPluginActionTest, TheEditorRegistersTheThreeFactories)
{
    CSlotAppModel editor;
    PH::RegisterHostedPluginActionFactories(editor, hostCapture, changeCommand);
    EXPECT_EQ(editor.names, (std::vector<std::string>{"load_plugin_action", "PluginHost::ShowPluginMenu",
                                                      "PluginHost::LoadPluginPreset"}));
    // The first two names both make slot actions, so both are checked for the type.
    for (size_t i = 0; i < 2; ++i)
    {
        std::unique_ptr<Vantry::AppEngine::ICustomAction> pMade(editor.factories[i]->Create(attrs));
        EXPECT_NE(dynamic_cast<SlotAction*>(pMade.get()), nullptr);
    }
}

TEST_F(LoadAudioPluginActionTest, TheEditorGivesSlotsTheSkinsObjectFileActions)
{
    namespace GUIActions = Vantry::AppEngine::GUIActions;
    FileSystemTest::CTempFolder temp;
    const std::string path = temp / "objects/level.xml";
    Objects::CCaptureParam level;
    // The range is raised above the 7.5 used below, so that the value is not cut off at the
    // maximum.
    level.GetDescription().SetMax(10);
    Vantry::DataModel::ModelValueDeSerializer<Objects::ICaptureParam> levelValue(level);
    Vantry::Runtime::CDynamicObject& levelObject = AddObject("slot.level");
    // The object offers the param for reading and writing, and its value for saving and loading,
    // all over the same local param. A file read into the object is therefore seen directly in
    // level.
    levelObject.AddInterfaceOf<Objects::ICaptureParam>(&level, 0);
    levelObject.AddInterfaceOf<Objects::IConstCaptureParam>(&level, 0);
    levelObject.AddInterfaceOf<Vantry::Serialization::IValueSerialize>(&levelValue, 0);
    levelObject.AddInterfaceOf<Vantry::Serialization::IValueDeSerialize>(&levelValue, 0);
    attrs.SetValue("load_save_object_id", "slot.level");
    attrs.SetValue("load_save_applicative_type", "Level");
    attrs.SetValue("load_save_directories", temp.MakeFolder("objects").c_str());
    attrs.SetValue("load_save_file_types", "*.xml");
    CSlotAppModel editor;
    // No object file makers are set by hand here: the registration has to provide the ones that
    // make the real save and load actions, so it comes before the action is made.
    PH::RegisterHostedPluginActionFactories(editor, hostCapture, changeCommand);
    Load();
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pMade(editor.factories[0]->Create(attrs));
    auto& slot = dynamic_cast<SlotAction&>(*pMade);
    EXPECT_TRUE(slot.Link(model));
    EXPECT_NE(dynamic_cast<GUIActions::CSaveObjectAction*>(slot.GetObjectSaveAction()), nullptr);
    auto* pLoad = dynamic_cast<GUIActions::CLoadObjectAction*>(slot.GetObjectLoadAction());
    ASSERT_NE(pLoad, nullptr);

    // A chosen object file is read into the slot's object.
    level.SetValue(7.5);
    // The file carries the same type name, "Level", as the load_save_applicative_type attribute
    // above.
    ASSERT_TRUE(GUIActions::CSaveObjectAction::WriteObjectFile(levelObject, path.c_str(), "Level", nullptr));
    // The value is moved away from 7.5 after saving, so finding 7.5 again proves it was read from
    // the file.
    level.SetValue(1);
    slot.GetChosenFile().SetValue(path.c_str());
    slot.OnObjectFileChosen();
    EXPECT_EQ(std::string(pLoad->GetFilePath()), path);
    EXPECT_EQ(level.GetValue(), 7.5);
    EXPECT_TRUE(AppKitTestModalRecords().empty()) << "no load error box";
    pMade.reset();
}

} // namespace LoadPluginSlotTest
