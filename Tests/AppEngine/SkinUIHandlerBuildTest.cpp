// The skin UI element handler's build steps: connect commands, the model root and the post-open
// step, open commands, the window and text readers, the GUI action registry and custom tags.

#include "SkinUIHandlerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/CWidgetOpenList.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"
#include "Vantry/AppEngine/SkinUI/TOpenWindowCommand.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamTextControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Controls/CParamViewer.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/Controls/CStringControl.h"
#include "Vantry/DataModel/Controls/CStringViewer.h"
#include "Vantry/DataModel/Controls/CSurfaceViewer.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <gtest/gtest.h>

#include "Support/CustomWidgetTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using SkinUIHandlerTest::CHandlerFixture;
using SkinUIHandlerTest::CHandlerState;
using SkinUIHandlerTest::CHandlerTestOpened;
using SkinUIHandlerTest::CHandlerTestReturnCommand;
using SkinUIHandlerTest::Texts;
using Vantry::AppEngine::CSkinUIElementsHandler;
using Vantry::AppEngine::CWidgetOpenList;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::IMessageLog;
namespace HandlerBuildControls = Vantry::DataModel::Controls;
namespace HandlerBuildObjects = Vantry::DataModel::Objects;

// Adds a model with one object of each connectable kind to the handler fixture. The tests queue
// work on the handler and then trigger it, so most checks compare the state before and after a
// build, a list run or a close.
class SkinUIHandlerBuild : public CHandlerFixture
{
protected:
    // The model's objects of every connect kind: "p" (param, with "p.info"), "s" (string),
    // "c" (curve), "f" (surface), "a" (action).
    void AddModelObjects()
    {
        // The information object "p.info" is not added by a line of its own: it comes with the
        // parameter "p".
        Vantry::AppEngine::CSkinModel& model = skinData.GetSkinModel();
        ASSERT_TRUE(model.AddParam("p", new HandlerBuildObjects::CCaptureParam(), nullptr, 1));
        ASSERT_TRUE(model.AddString("s", new HandlerBuildObjects::CCaptureString("t"), nullptr, 1));
        ASSERT_TRUE(model.AddCurve("c", new HandlerBuildObjects::CCaptureCurve(), nullptr, 1));
        ASSERT_TRUE(model.AddSurface("f", new HandlerBuildObjects::CCaptureSurface(), nullptr, 1));
        ASSERT_TRUE(model.AddAction("a", new HandlerBuildObjects::CAction(), nullptr, 1));
        // Tests compare whole lists of messages, so anything logged while the objects were added
        // must go first.
        log.Clear();
    }
};

// A layout cell that notes its end-of-build notifications and layout switches.
class CHandlerBuildCell : public Vantry::Layout::CGroupLayoutCell
{
public:
    // Starts as an empty vertical group, so whatever is counted or recorded later comes from calls
    // on the cell itself.
    CHandlerBuildCell() : CGroupLayoutCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical) {}
    // Counts the call and then passes it on, so the cell still behaves like a normal group.
    void UpdateVisibility() override
    {
        ++notifications;
        CGroupLayoutCell::UpdateVisibility();
    }
    void EnableLayout(bool enable, bool layoutNow) override
    {
        // Each pair holds (enable, layoutNow) in call order, which lets a test check the number of
        // calls and their arguments in one comparison.
        switches.emplace_back(enable, layoutNow);
        CGroupLayoutCell::EnableLayout(enable, layoutNow);
    }

    int notifications = 0;
    std::vector<std::pair<bool, bool>> switches;
};

// Gives a distinct address that stands for an object of type T without there being one. The
// pointer may be stored and compared, but calling through it or deleting it is undefined
// behaviour. The index must lie between 0 and 7, and each type T has its own storage.
template <class T>
T* HandlerBuildFake(int index)
{
    alignas(16) static char storage[8][16];
    return reinterpret_cast<T*>(storage[index]);
}

// Reports its own destruction through a flag, which shows who owns it and when it is released.
// Create gives null, as the tests register the factory without needing an action.
class CHandlerBuildActionFactory : public Vantry::AppEngine::ICustomActionFactory
{
public:
    explicit CHandlerBuildActionFactory(bool& deleted) : m_Deleted(deleted) {}
    ~CHandlerBuildActionFactory() override { m_Deleted = true; }
    void SetMessageLog(IMessageLog*) override {}
    Vantry::AppEngine::ICustomAction* Create(const IConstNamedAttributes&) override { return nullptr; }

private:
    // A reference to the test's variable, which must therefore outlive the factory.
    bool& m_Deleted;
};

// Widgets made live in the skin's widget tree, which may outlive the test's objects.
int g_HandlerBuildWidgetDeletions = 0;

class CHandlerBuildWidget : public CustomWidgetTest::CPlainCustomWidget
{
public:
    // Counts in a global because the widget can still be alive when the variables of the test are
    // gone.
    ~CHandlerBuildWidget() override { ++g_HandlerBuildWidgetDeletions; }
};

// Records the names it is asked for and makes a widget on request, so a test can see both the call
// and the effect of a null result.
class CHandlerBuildWidgetFactory : public Vantry::AppEngine::ICustomWidgetFactory
{
public:
    Vantry::AppEngine::ICustomWidget* CreateWidget(const IConstNamedAttributes& attributes) const override
    {
        const char* pName = attributes.GetValue("name");
        // A missing name is recorded as an empty text, since a string cannot be built from a null
        // pointer.
        calls.emplace_back(pName ? pName : "");
        return makeWidget ? new CHandlerBuildWidget() : nullptr;
    }

    // Mutable because CreateWidget is const and still has to record its calls.
    mutable Texts calls;
    bool makeWidget = false;
    // Optional: a factory on the stack leaves it null, and one handed to the handler points it at
    // a flag that must outlive the factory.
    bool* pDeleted = nullptr;
    ~CHandlerBuildWidgetFactory() override
    {
        if (pDeleted)
            *pDeleted = true;
    }
};

} // namespace

// Connect commands

TEST_F(SkinUIHandlerBuild, EachConnectKindFindsItsObjectOrReportsTheMiss)
{
    using Queue = std::function<std::function<bool()>(CSkinUIElementsHandler&, const IConstNamedAttributes&)>;
    // Each maker queues a connection of a new target of its kind, kept alive by the returned
    // check, which answers whether the target is connected.
    auto maker = [](auto make, auto connected) -> Queue {
        // The target keeps its concrete type through the generic lambda, so the call to
        // QueueConnectCommand is resolved for that type. A common base pointer would lose this.
        return [make, connected](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
            // Shared and not unique, because a std::function needs a callable that can be copied.
            auto pTarget = std::shared_ptr<std::remove_pointer_t<decltype(make())>>(make());
            // The prefix is put before the name: "x_" and "x_id" make the attribute "x_x_id",
            // which the runs below set.
            handler.QueueConnectCommand("x_id", *pTarget, attributes, "x_");
            return std::function<bool()>([pTarget, connected] { return connected(*pTarget); });
        };
    };
    const struct
    {
        const char* kind;
        // The row's maker: it queues the connection and returns the check. The next two ids name
        // an object that fits and one of a wrong type, and the word is how the error message calls
        // the wanted kind.
        Queue queue;
        const char* found;
        const char* wrong;
        const char* word;
    } cases[] = {
        {"string viewer", maker([] { return new HandlerBuildControls::CStringViewer(); },
                                [](auto& t) { return t.GetConnectedString() != nullptr; }),
         "s", "a", "read only string"},
        {"string control", maker([] { return new HandlerBuildControls::CStringControl(); },
                                 [](auto& t) { return t.GetString() != nullptr; }),
         "s", "a", "string"},
        {"param text viewer", maker([] { return new HandlerBuildControls::CParamTextViewer(); },
                                    [](auto& t) { return t.GetConnectedParam() != nullptr; }),
         "p", "s", "read only parameter"},
        {"param control", maker([] { return new HandlerBuildControls::CParamControl(); },
                                [](auto& t) { return t.GetParam() != nullptr; }),
         "p", "s", "parameter"},
        {"param viewer", maker([] { return new HandlerBuildControls::CParamViewer(); },
                               [](auto& t) { return t.GetConstParam() != nullptr; }),
         "p", "s", "read only parameter"},
        {"viewer configuration", maker([] { return new HandlerBuildControls::CParamViewerConfig(); },
                                       [](auto& t) { return t.GetParamInfo() != nullptr; }),
         "p.info", "s", "parameter info"},
        {"curve viewer", maker([] { return new HandlerBuildControls::CCurveViewer(); },
                               [](auto& t) { return t.GetCurve() != nullptr; }),
         "c", "p", "read only curve"},
        {"surface viewer", maker([] { return new HandlerBuildControls::CSurfaceViewer(); },
                                 [](auto& t) { return t.GetSurface() != nullptr; }),
         "f", "p", "read only surface"},
        {"param text control", maker([] { return new HandlerBuildControls::CParamTextControl(); },
                                     [](auto& t) { return t.GetConnectedParam() != nullptr; }),
         "p", "s", "parameter"},
        {"action control", maker([] { return new HandlerBuildControls::CActionControl(); },
                                 [](auto& t) { return t.GetAction() != nullptr; }),
         "a", "p", "action"},
    };
    AddModelObjects();
    // The targets live until the skin data has closed (its close commands reach them).
    std::vector<std::function<bool()>> targets;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The viewer configuration reads "x_param_info_id" whatever the name; the others "x_x_id".
        const bool info = std::string(c.kind) == "viewer configuration";
        const char* pName = info ? "x_param_info_id" : "x_x_id";
        // Each kind goes through a fitting id, an unknown id, an id of the wrong type and no id.
        // For the string control the third gives "a: Unknown string identifier (wrong object
        // type).", and without an id the message starts with the colon.
        const struct
        {
            const char* id;
            bool connected;
            std::string error;
        } runs[] = {
            {c.found, true, ""},
            {"nothing", false, "nothing: Unknown identifier (object does not exist)."},
            {c.wrong, false, std::string(c.wrong) + ": Unknown " + c.word + " identifier (wrong object type)."},
            {nullptr, false, ": Unknown identifier (object does not exist)."},
        };
        for (const auto& run : runs)
        {
            // The error list is compared as a whole, so each run has to start with an empty log.
            log.Clear();
            Vantry::Containers::CNamedAttributes attributes;
            // For the last run the attribute is left out entirely, which is not the same as
            // setting it to an empty text.
            if (run.id)
                attributes.SetValue(pName, run.id);
            const std::function<bool()> connected = c.queue(Handler(), attributes);
            // Building runs the queued connection and returns whether it succeeded. A failed
            // connection is not tried again in the next build, or the following runs would show
            // extra errors.
            EXPECT_EQ(Handler().GetModelFactory().BuildModel(), run.connected) << (run.id ? run.id : "(none)");
            EXPECT_EQ(connected(), run.connected);
            EXPECT_EQ(Messages(IMessageLog::kError), run.error.empty() ? Texts{} : Texts{run.error});
            // Keeping the check keeps its target alive, as the check holds the shared pointer.
            targets.push_back(connected);
        }
    }
    skinData.Close();
    // The targets of the failed runs were not connected before either; the ones that matter here
    // are those of the first run of each kind.
    for (const std::function<bool()>& connected : targets)
        EXPECT_FALSE(connected()) << "disconnected when the skin closed";
}

TEST_F(SkinUIHandlerBuild, ActionWinsOverActionIdAndCommandsRunInQueueOrder)
{
    AddModelObjects();
    HandlerBuildControls::CActionControl both;
    HandlerBuildControls::CActionControl onlyId;
    HandlerBuildControls::CStringViewer missing;
    // The id "zz" does not exist and yet causes no error, which shows that action_id is not looked
    // up when action is present. The attributes are temporaries that end with this statement, so
    // the ids have to be taken when the command is queued, not when it runs.
    Handler().QueueConnectCommand("action_id", both, TestSupport::Attributes({{"action", "a"}, {"action_id", "zz"}}));
    Handler().QueueConnectCommand("string_id", missing, TestSupport::Attributes({{"string_id", "first"}}));
    Handler().QueueConnectCommand("action_id", onlyId, TestSupport::Attributes({{"action_id", "second"}}));
    // One failed command makes the result false but does not stop the rest: "second" is still
    // tried after "first", and the errors appear in that order.
    EXPECT_FALSE(Handler().GetModelFactory().BuildModel());
    EXPECT_NE(both.GetAction(), nullptr);
    EXPECT_EQ(Messages(IMessageLog::kError), (Texts{"first: Unknown identifier (object does not exist).",
                                                    "second: Unknown identifier (object does not exist)."}));
    // The controls are local and the skin data is not, so the skin is closed while they still
    // exist.
    skinData.Close();
}

// Uses two controls on two objects, so that removing one object can be seen to leave the other
// connection alone.
TEST_F(SkinUIHandlerBuild, ConnectedWidgetsAreDisconnectedWhenTheObjectGoesAndWhenTheSkinCloses)
{
    AddModelObjects();
    HandlerBuildControls::CParamControl removed;
    Handler().QueueConnectCommand("param_id", removed, TestSupport::Attributes({{"param_id", "p"}}));
    HandlerBuildControls::CActionControl action;
    Handler().QueueConnectCommand("action_id", action, TestSupport::Attributes({{"action", "a"}}));
    Handler().GetModelFactory().BuildModel();
    // Fatal, because the later null checks would pass without meaning anything if the controls had
    // not been connected.
    ASSERT_NE(removed.GetParam(), nullptr);
    ASSERT_NE(action.GetAction(), nullptr);

    // As a collection item's teardown does: the object leaves the registry and is destroyed.
    skinData.GetSkinModel().RemoveObject("p");
    EXPECT_EQ(removed.GetParam(), nullptr);
    EXPECT_NE(action.GetAction(), nullptr);
    // The model changes on and closes cleanly.
    EXPECT_TRUE(skinData.GetSkinModel().AddParam("q", new HandlerBuildObjects::CCaptureParam(), nullptr, 1));
    // The second parameter goes in and out without a connected control, after a removal that had
    // one.
    skinData.GetSkinModel().RemoveObject("q");
    // The control of "p" was already disconnected by the removal, so closing has to cope with that
    // as well as disconnect the action.
    skinData.Close();
    EXPECT_EQ(action.GetAction(), nullptr) << "the close commands disconnect";
}

// The model root and the post-open step

TEST_F(SkinUIHandlerBuild, TheModelRootClosesAndPushesTheSkinsOpenList)
{
    // Opened on purpose beforehand: otherwise the check that the model root closes the list would
    // pass without any effect of the call.
    skinData.GetWidgetOpenList().SetOpen(true);
    EXPECT_TRUE(Handler().BeginModelRoot(TestSupport::Attributes({{"id", "skin"}}), false));
    EXPECT_FALSE(skinData.GetWidgetOpenList().IsOpen());
    EXPECT_EQ(Handler().GetCurrentOpenList(), &skinData.GetWidgetOpenList());
    // The id attribute of the root becomes the name of the model.
    EXPECT_STREQ(skinData.GetSkinModel().GetName(), "skin");

    // The handler is used a second time in the same test. The list pushed by the first root is
    // popped, so that the stack is empty before the second root begins.
    Handler().Reset();
    Handler().PopOpenList();
    EXPECT_TRUE(Handler().BeginModelRoot(TestSupport::Attributes({}), true));
    // Entry 9 of the stack sizes is the depth of the open lists, here and in the tests below.
    EXPECT_EQ(Handler().GetStackSizes()[9], 0) << "not with the no-widget flag";
    EXPECT_TRUE(Handler().IsNoWidget());
}

TEST(SkinUIHandlerNested, TheModelRootTakesTheParentsRefreshPriority)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser(&log);
    Vantry::AppEngine::CGUISkinData parent(nullptr, nullptr, nullptr, nullptr, &log);
    // The parent is the third argument, which makes this the skin data of a nested skin.
    Vantry::AppEngine::CGUISkinData child(nullptr, nullptr, &parent, nullptr, &log);
    parent.SetRefreshPriority(2);
    {
        // The handler gets its own scope, so it is gone before the parent's model is cleared and
        // the two skin data objects are destroyed.
        CSkinUIElementsHandler handler(&log, &parser, &child, nullptr, &parent);
        EXPECT_TRUE(handler.BeginModelRoot(TestSupport::Attributes({}), false));
        EXPECT_EQ(child.GetRefreshPriority(), 2);
        // Objects of the parent's model are found by the nested skin's connections.
        ASSERT_TRUE(parent.GetSkinModel().AddParam("outer", new HandlerBuildObjects::CCaptureParam(), nullptr, 1));
        HandlerBuildControls::CParamViewer viewer;
        handler.QueueConnectCommand("param_id", viewer, TestSupport::Attributes({{"param_id", "outer"}}));
        // The child's model has no object "outer", so the connection succeeds through the parent's
        // model.
        EXPECT_TRUE(handler.GetModelFactory().BuildModel());
        EXPECT_NE(viewer.GetConstParam(), nullptr);
        // The viewer is local to this scope and has to be disconnected before it is destroyed.
        child.Close();
    }
    parent.GetSkinModel().Clear();
}

TEST_F(SkinUIHandlerBuild, ThePostOpenStepBuildsRunsLaysOutAndHandsOver)
{
    CHandlerBuildCell root;
    CHandlerBuildCell cell1;
    CHandlerBuildCell cell2;
    CWidgetOpenList parentList;
    // The state carries the pointers the step works on: the root container whose layout is
    // switched and the parent list that receives the skin's own list.
    CHandlerState state;
    state.pRootContainer = &root;
    state.pParentOpenList = &parentList;
    Handler().SetState(state);
    // This flag turns up again as the first value of the root's recorded switch, {false, true}.
    // The cells below the root are switched on regardless, with {true, true}.
    Handler().SetAutoLayoutFlag(false);
    ASSERT_TRUE(Handler().BeginModelRoot(TestSupport::Attributes({}), false));
    ASSERT_EQ(Handler().GetStackSizes()[9], 1);
    // The cells are registered after the state and the root are set up, and the step empties this
    // list when it is done.
    Handler().AddRootLayoutCell(&cell1);
    Handler().AddRootLayoutCell(&cell2);
    Texts order;
    bool deleted = false;
    // The text is put together when the command runs, so it shows how many notifications had
    // already been sent by then. Three cells give "notified 3", which proves that the cells are
    // told before the first command.
    Handler().AddPostOpenCommand(new CHandlerTestReturnCommand([&] {
        order.push_back("first, notified " + std::to_string(root.notifications + cell1.notifications + cell2.notifications));
        return false;
    }, &deleted));
    // Succeeds after a command that fails. Its entry in the order shows that a failure does not
    // stop the queue, although the whole step still returns false.
    Handler().AddPostOpenCommand(new CHandlerTestReturnCommand([&] {
        order.push_back("second");
        return true;
    }));

    EXPECT_FALSE(Handler().ExecutePostOpenCommands()) << "the first post-open command failed";
    EXPECT_EQ(order, (Texts{"first, notified 3", "second"}));
    // The handler owns the command and has deleted it by the end of the step.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(root.switches, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(cell1.switches, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(cell2.switches, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_TRUE(Handler().GetRootLayoutCells().empty());
    EXPECT_EQ(Handler().GetStackSizes()[9], 0);
    EXPECT_EQ(parentList.GetCount(), 1) << "the skin's open list follows the parent list";
    parentList.SetOpen(false);
    EXPECT_FALSE(skinData.GetWidgetOpenList().IsOpen());

    const Texts info = Messages(IMessageLog::kInfo);
    const auto linking = std::find(info.begin(), info.end(), "Linking objects...");
    const auto postOpen = std::find(info.begin(), info.end(), "Executing Post Open Commands");
    const auto building = std::find(info.begin(), info.end(), "Building widgets...");
    // A text that was not logged gives end(), the largest iterator. As the last of the three is
    // checked against end() and the others must lie before it, all three are proved to be present
    // and in order.
    EXPECT_LT(linking, postOpen);
    EXPECT_LT(postOpen, building);
    EXPECT_NE(building, info.end());
    // The parent list is local and is destroyed before the skin data, so the skin's pointer to it
    // must be dropped here.
    skinData.SetOpenListTarget(nullptr);
}

TEST_F(SkinUIHandlerBuild, TheNoWidgetFlagSkipsTheWidgetSteps)
{
    CHandlerBuildCell root;
    CHandlerBuildCell cell;
    CWidgetOpenList parentList;
    CWidgetOpenList itemList;
    CHandlerState state;
    state.pRootContainer = &root;
    state.pParentOpenList = &parentList;
    Handler().SetState(state);
    // The second argument is the no-widget flag. With it the root pushes no open list, so the test
    // pushes one itself to see whether the step takes it away.
    ASSERT_TRUE(Handler().BeginModelRoot(TestSupport::Attributes({}), true));
    Handler().PushOpenList(&itemList);
    Handler().AddRootLayoutCell(&cell);
    bool ran = false;
    // The assignment is also the return value, so the command reports success.
    Handler().AddPostOpenCommand(new CHandlerTestReturnCommand([&ran] { return ran = true; }));

    EXPECT_TRUE(Handler().ExecutePostOpenCommands());
    EXPECT_TRUE(ran);
    // Neither the root nor the cell is notified or switched. The registered cell, the current open
    // list and the parent list are all left as they were, and just the model part and the commands
    // run.
    EXPECT_EQ(root.notifications + cell.notifications, 0);
    EXPECT_TRUE(root.switches.empty());
    EXPECT_EQ(Handler().GetRootLayoutCells().size(), 1u);
    EXPECT_EQ(Handler().GetCurrentOpenList(), &itemList);
    EXPECT_EQ(parentList.GetCount(), 0);
    // The heading is logged even though no widget step follows, so the message alone does not show
    // that widgets were built.
    EXPECT_EQ(Messages(IMessageLog::kInfo).back(), "Building widgets...");
}

// Open commands

TEST_F(SkinUIHandlerBuild, AnOpenCommandGoesToTheInnermostHostOnTheCurrentList)
{
    auto* pWindow = HandlerBuildFake<Vantry::GUI::IWindow>(0);
    auto* pWidget = HandlerBuildFake<Vantry::GUI::IWidget>(1);
    auto* pLight = HandlerBuildFake<Vantry::GUI::ILightWidget>(2);
    using W = CSkinUIElementsHandler::SWindowContext;
    // The context may name several hosts, and the innermost wins: light widget before widget
    // before window. With none of them no command is queued. Two rows also push a list of their
    // own, to show that the command goes to the current list and not simply to the skin's.
    const struct
    {
        W context;
        bool ownList;
        const char* kind;
        const void* pOwner;
    } cases[] = {
        {{pWindow, pWidget, pLight, 0}, false, "light", pLight},
        {{pWindow, pWidget, nullptr, 0}, true, "widget", pWidget},
        {{pWindow, nullptr, nullptr, 0}, false, "window", pWindow},
        {{}, true, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind ? c.kind : "none");
        CWidgetOpenList list;
        CHandlerTestOpened opened;
        Handler().PushWidgetContext(c.context, {});
        if (c.ownList)
            Handler().PushOpenList(&list);
        Handler().QueueOpenWindowCommand(&opened);
        EXPECT_TRUE(opened.opened.empty()) << "opened only when the list runs";
        // The skin data returns an interface, so the cast is needed to count and run the commands.
        CWidgetOpenList& target = c.ownList ? list : dynamic_cast<CWidgetOpenList&>(skinData.GetWidgetOpenList());
        EXPECT_EQ(target.GetCount(), c.kind ? 1 : 0);
        // Opening happens here and not when the command is queued, which the check for an empty
        // record above confirms.
        target.Execute();
        EXPECT_EQ(opened.opened, c.kind ? Texts{c.kind} : Texts{});
        EXPECT_EQ(opened.pOwner, c.pOwner);
        // The command points to a variable of this iteration, while the skin's list lives on.
        // Without clearing, the next case would also count and run the old command.
        target.Clear();
        // The pushed list is local to the iteration, so it has to leave the stack before it is
        // destroyed.
        if (c.ownList)
            Handler().PopOpenList();
        Handler().Reset();
    }

    CHandlerTestOpened suppressed;
    Handler().BeginModelRoot(TestSupport::Attributes({}), true);
    // The context names a window, so the missing command below is due to the no-widget flag and
    // not to a missing host.
    Handler().PushWidgetContext({pWindow, nullptr, nullptr, 0}, {});
    Handler().QueueOpenWindowCommand(&suppressed);
    EXPECT_EQ(dynamic_cast<CWidgetOpenList&>(skinData.GetWidgetOpenList()).GetCount(), 0) << "no-widget flag";
}

TEST(SkinUIOpenCommand, OpensInItsOwnerAndKeepsItsOpenContext)
{
    CHandlerTestOpened opened;
    auto* pWidget = HandlerBuildFake<Vantry::GUI::IWidget>(3);
    // The command is tested without a handler or a list: the owner and the open context 4 come
    // straight from the constructor.
    Vantry::AppEngine::TOpenWindowCommand<Vantry::GUI::IWidget> command(&opened, pWidget, 4);
    EXPECT_EQ(command.GetOpenContext(), 4);
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(opened.opened, Texts{"widget"});
    EXPECT_EQ(opened.pOwner, pWidget);
}

// Window and text readers

TEST_F(SkinUIHandlerBuild, WindowFlagsFollowTheirAttributes)
{
    // Without attributes the flags are 55 = 1 + 2 + 4 + 16 + 32, and each attribute sets or clears
    // one bit. Turning off close, minimize, maximize and the system menu removes 23 and leaves 32.
    // The values "yes" and "no" are not understood and leave the defaults, as the last row shows.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        std::uint32_t flags;
    } cases[] = {
        {{}, 55},
        {{{"enable_titlebar", "0"}}, 55 - 32},
        {{{"enable_resize", "1"}}, 55 + 128},
        {{{"borderless", "true"}, {"floating", "1"}}, 55 + 8 + 64},
        {{{"enable_close", "false"}, {"enable_minimize", "0"}, {"enable_maximize", "false"}, {"enable_sys_menu", "0"}}, 32},
        {{{"enable_resize", "yes"}, {"enable_close", "no"}}, 55},
    };
    for (const auto& c : cases)
    {
        Vantry::GUI::CGenericWindow window;
        // All bits are set first, so the test also shows that the reader replaces the old flags
        // and does not merely add to them.
        window.SetStyleFlags(0xFFFFFFFF);
        Vantry::Containers::CNamedAttributes attributes;
        for (const auto& [pName, pValue] : c.attributes)
            attributes.SetValue(pName, pValue);
        EXPECT_TRUE(Handler().ReadWindowFlags(window, attributes));
        EXPECT_EQ(window.GetStyleFlags(), c.flags);
    }
}

// The window keeps display, visible, opacity and the two positions for itself. The content gets
// the rest, and its id is made from the window's: "w" becomes "w.content".
TEST_F(SkinUIHandlerBuild, WindowContentAttributesBelongToTheContent)
{
    const auto element = TestSupport::Attributes({{"id", "w"}, {"display", "1"}, {"visible", "1"}, {"opacity", "0.5"},
                                                  {"h_position", "1"}, {"v_position", "2"}, {"width", "30"},
                                                  {"buffered", "true"}});
    Vantry::Containers::CNamedAttributes content;
    // With the last argument true the content also gets anti_flicker and buffered, both false
    // unless given; here the element's own buffered="true" is kept.
    CSkinUIElementsHandler::MakeWindowContentAttributes(content, element, true);
    EXPECT_EQ(SkinParserTest::DescribeAttributes(content),
              " anti_flicker=false buffered=true id=w.content mouse_sensitive=true width=30");

    // An empty id stays empty and gets no ".content" suffix. With the last argument false,
    // buffered and anti_flicker are not added.
    Vantry::Containers::CNamedAttributes orbix;
    CSkinUIElementsHandler::MakeWindowContentAttributes(orbix, TestSupport::Attributes({{"id", ""}}), false);
    EXPECT_EQ(SkinParserTest::DescribeAttributes(orbix), " id= mouse_sensitive=true");
    // Without an id in the element none is written, so the content does not end up with a name
    // made of the suffix alone.
    Vantry::Containers::CNamedAttributes noId;
    CSkinUIElementsHandler::MakeWindowContentAttributes(noId, TestSupport::Attributes({}), true);
    EXPECT_EQ(SkinParserTest::DescribeAttributes(noId), " anti_flicker=false buffered=false mouse_sensitive=true");
}

TEST_F(SkinUIHandlerBuild, TextLayoutComesFromTheAttributesAndTheStackTops)
{
    // These values are not given in the rows below: the drawer must take its font, colour and
    // escapement from the handler's current text state.
    Handler().ApplyTextAttributes(
        TestSupport::Attributes({{"font_size", "23"}, {"text_color", "#102030"}, {"font_escapement", "90"}}), false);
    // Flag 1 is set unless multiline is given, and word_break adds 2, so the third row has 3.
    // Alignments count from 0 for top or left to 2 for bottom or right, with 1 as the default.
    // Unknown words such as "shrink", "middle" and "Left" are ignored without an error; the last
    // shows that case matters.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        Vantry::Graphics::EFitTextMode fit;
        std::uint8_t flags;
        int vertical;
        int horizontal;
    } cases[] = {
        {{}, Vantry::Graphics::kFitEllipsis, 1, 1, 1},
        {{{"fit_text", "truncate"}, {"multiline", "true"}}, Vantry::Graphics::kFitTruncate, 0, 1, 1},
        {{{"fit_text", "abbreviate"}, {"word_break", "1"}, {"text_v_align", "top"}, {"text_h_align", "right"}},
         Vantry::Graphics::kFitAbbreviate, 3, 0, 2},
        {{{"fit_text", "shrink"}, {"text_v_align", "bottom"}, {"text_h_align", "left"}}, Vantry::Graphics::kFitEllipsis,
         1, 2, 0},
        {{{"text_v_align", "middle"}, {"text_h_align", "Left"}}, Vantry::Graphics::kFitEllipsis, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        Vantry::Graphics::CTextDrawer drawer(nullptr);
        // Gives each case a known start, so a row that names no fit mode or an unknown one must
        // still show this value afterwards.
        drawer.SetFitMode(Vantry::Graphics::kFitEllipsis);
        Vantry::Containers::CNamedAttributes attributes;
        for (const auto& [pName, pValue] : c.attributes)
            attributes.SetValue(pName, pValue);
        EXPECT_TRUE(Handler().ReadTextLayoutAttributes(drawer, attributes));
        EXPECT_EQ(drawer.GetFitMode(), c.fit);
        const Vantry::Graphics::TextOptions options = drawer.GetTextOptions();
        EXPECT_EQ(options.flags, c.flags);
        EXPECT_EQ(options.verticalAlignment, c.vertical);
        EXPECT_EQ(options.horizontalAlignment, c.horizontal);
        EXPECT_EQ(options.escapement, 90.0);
        EXPECT_EQ(drawer.GetFont().GetDescription().GetSize(), 23);
        // The colour #102030 is stored with red in the lowest byte, so its bytes appear in reverse
        // as 0x302010.
        EXPECT_EQ(drawer.GetTextColorBits(), 0x302010);
        EXPECT_TRUE(drawer.IsTransparent());
        // A drawer with automatic sizing would grow when its font is set. The size is put to zero
        // first, so any growth would be seen.
        drawer.SetSize({0, 0});
        drawer.SetFont(Vantry::Graphics::GetDefaultFont());
        EXPECT_EQ(drawer.GetSize(), Vantry::Core::C2DSize(0, 0)) << "no automatic size";
    }
}

// Registries

TEST_F(SkinUIHandlerBuild, TheFirstGUIActionFactoryOfANameStays)
{
    // Both flags are declared before the factories are made, because the destructors write to
    // them.
    bool firstDeleted = false;
    bool secondDeleted = false;
    EXPECT_TRUE(Handler().RegisterGUIActionFactory("TestAction", new CHandlerBuildActionFactory(firstDeleted)));
    EXPECT_FALSE(Handler().RegisterGUIActionFactory("TestAction", new CHandlerBuildActionFactory(secondDeleted)));
    // The handler takes ownership even when it refuses: the second factory is deleted at once, and
    // the caller must not use it afterwards.
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(firstDeleted);
    // The factory that was kept lives as long as the handler, so destroying the handler sets its
    // flag.
    pHandler.reset();
    EXPECT_TRUE(firstDeleted);
}

TEST_F(SkinUIHandlerBuild, CustomTagsAreRegisteredLastWithTheCommonEnd)
{
    int builtIn = 0;
    // An ordinary handler for the same tag, registered first. Its counter must stay at 0 once the
    // custom tag has taken its place.
    Element("GAUGE", [&builtIn](const IConstNamedAttributes&) { return ++builtIn > 0; });
    // Lives on the stack and is registered with false, so the handler must not delete it. It makes
    // no widget, which lets the test see a failing tag.
    CHandlerBuildWidgetFactory factory;
    bool ownedDeleted = false;
    // Allocated on the heap and registered with true, so the handler deletes it in the end.
    auto* pOwned = new CHandlerBuildWidgetFactory();
    pOwned->pDeleted = &ownedDeleted;
    pOwned->makeWidget = true;
    Handler().AddCustomWidgetParser(new Vantry::AppEngine::CCustomWidgetParser("GAUGE", &factory, false, &Handler()));
    Handler().AddCustomWidgetParser(new Vantry::AppEngine::CCustomWidgetParser("DIAL", pOwned, true, &Handler()));
    EXPECT_EQ(Handler().GetCustomWidgetParsersCount(), 2);
    // Comes after the parsers were added, since this call is what puts their tags into effect.
    Handler().RegisterElementHandlers();
    Handler().SetState(StateWithFont(12, 0));
    // Taken after the state with font size 12 is set, so that the parse can be checked to leave
    // each stack as deep as it was.
    const auto before = Handler().GetStackSizes();

    // The counter is global, so deletions from other tests have to be cleared first.
    g_HandlerBuildWidgetDeletions = 0;
    // The result is false because GAUGE gets no widget from its factory. DIAL is still read after
    // it, as the calls recorded below show.
    EXPECT_FALSE(parser.ParseString("<R><GAUGE name=\"g\" font_size=\"30\"/><DIAL name=\"d\"/></R>"));
    EXPECT_EQ(builtIn, 0) << "the custom tag replaced the element";
    EXPECT_EQ(factory.calls, Texts{"g"});
    EXPECT_EQ(pOwned->calls, Texts{"d"});
    EXPECT_EQ(g_HandlerBuildWidgetDeletions, 0) << "the widget made is hosted";
    // The stacks are balanced although one tag failed. The font size 30 given to GAUGE was dropped
    // with it, so the size on top is 12 again.
    EXPECT_EQ(Handler().GetStackSizes(), before);
    EXPECT_EQ(TopFontSize(), 12);
    EXPECT_FALSE(ownedDeleted);
    // Destroyed explicitly, so that the flag can be read while it still exists.
    pHandler.reset();
    EXPECT_TRUE(ownedDeleted);
}
