// The window controller of a skin's extra window: showing after the skin opens, placement of
// stored positions, reset on close, tracking of moves and disconnection.

#include "SkinUIHandlerTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/GUI/CWindow.h"

#include <AppKit/AppKitTestHooks.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Vantry::AppEngine::CWindowController;
using Vantry::Core::C2DPoint;

// Creates the window as the first entry of the controller's open list.
class CWindowControllerTestCreate : public Vantry::Core::TIReturnCommand<bool>
{
public:
    explicit CWindowControllerTestCreate(Vantry::GUI::CGenericWindow& window) : m_Window(window) {}
    // The typed null selects the form of Create that takes an NSWindow and gives it no parent. The
    // result becomes the answer of this open list entry.
    bool Execute() override { return m_Window.Create(static_cast<NSWindow*>(nullptr)); }

private:
    // Borrowed: the window has to outlive the open list holding this command.
    Vantry::GUI::CGenericWindow& m_Window;
};

// A window of known size under a controller whose open list has two entries: one creates the
// native window, the other stands in for the widgets inside and counts its runs.
class SkinWindowController : public ::testing::Test
{
protected:
    SkinWindowController()
    {
        window.SetSize(Vantry::Core::C2DSize(200, 100));
        // Creation comes first because widgets opened by later entries need an existing window.
        controller.GetOpenList().Add(new CWindowControllerTestCreate(window));
        controller.GetOpenList().Add(new SkinUIHandlerTest::CHandlerTestReturnCommand(
            [this]
            {
                ++widgetsOpened;
                return true;
            }));
    }
    ~SkinWindowController() override
    {
        // Disconnecting first keeps the controller from reacting to the closing of the window.
        controller.Disconnect();
        window.Close();
    }

    // Where the window is centred.
    static C2DPoint Centred()
    {
        // A throwaway window asks the platform for the centre, so no screen size is written into
        // the tests. Its size must match that of the windows under test, since the centred origin
        // depends on it.
        Vantry::GUI::CGenericWindow probe;
        probe.SetSize(Vantry::Core::C2DSize(200, 100));
        probe.Create(static_cast<NSWindow*>(nullptr));
        probe.Center();
        const C2DPoint position = probe.GetPosition();
        probe.Close();
        return position;
    }

    Vantry::GUI::CGenericWindow window;
    CWindowController controller{&window};
    int widgetsOpened = 0;
};

} // namespace

TEST_F(SkinWindowController, AVisibleWindowOpensWithItsWidgetsWhenTheSkinOpens)
{
    // Before the skin opens this only notes the wish: no native window is made until the opening
    // below.
    controller.SetVisible(true);
    EXPECT_FALSE(window.IsCreated());
    EXPECT_TRUE(controller.OnSkinOpened());
    EXPECT_TRUE(window.IsCreated());
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(widgetsOpened, 1);
    // No position was stored, so the window is centred on both axes.
    EXPECT_EQ(window.GetPosition(), Centred());
}

TEST_F(SkinWindowController, AModalWindowStartsHiddenAndShowsModalWhenAskedTo)
{
    controller.SetVisible(false);
    controller.SetModal(true);
    // A hidden window is not created by the opening, and the answer is false for that reason. The
    // first show further down creates it.
    EXPECT_FALSE(controller.OnSkinOpened());
    EXPECT_FALSE(window.IsCreated());
    int visibleEvents = 0;
    TestSupport::CFunctionCommand onVisible([&] { ++visibleEvents; });
    controller.GetVisibleChangedEvent().AddListener(&onVisible);
    controller.SetVisible(true);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_TRUE(controller.IsVisible());
    EXPECT_TRUE(controller.IsModal());
    EXPECT_EQ(visibleEvents, 1);
    controller.SetVisible(false);
    // The listener is a local and the controller belongs to the fixture, so it is removed before
    // it goes out of scope.
    controller.GetVisibleChangedEvent().RemoveAllListeners(&onVisible);
}

TEST_F(SkinWindowController, StoredPositionsArePlacedRoundedAndSaturated)
{
    const C2DPoint centre = Centred();
    constexpr double kUnset = CWindowController::kUnsetPosition;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves round away from zero: 100.5 becomes 101 and -100.5 becomes -101. Values beyond 32
    // bits stop at the ends of the range, as 3e9 does at 2147483647. NaN counts as unset, and an
    // unset axis is centred independently of the other.
    const struct
    {
        double h;
        double v;
        C2DPoint expected;
    } cases[] = {
        {100.0, kUnset, C2DPoint(100, centre.GetY())},
        {100.5, -100.5, C2DPoint(101, -101)},
        {-1e300, 3e9, C2DPoint(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())},
        {nan, 40.0, C2DPoint(centre.GetX(), 40)},
        {kUnset, kUnset, centre},
    };
    // The window is shown first, so each position set in the loop moves it at once. The rows share
    // the window: an unset axis has to be moved back to the centre from wherever the row before
    // left it.
    controller.SetVisible(true);
    controller.OnSkinOpened();
    for (const auto& c : cases)
    {
        controller.SetHPosition(c.h);
        controller.SetVPosition(c.v);
        EXPECT_EQ(window.GetPosition(), c.expected) << c.h << " " << c.v;
    }
}

TEST_F(SkinWindowController, APositionSetWhileHiddenIsStoredAndAppliedWhenShown)
{
    controller.SetVisible(false);
    controller.OnSkinOpened();
    int events = 0;
    TestSupport::CFunctionCommand onH([&] { ++events; });
    controller.GetHPositionChangedEvent().AddListener(&onH);
    controller.SetHPosition(30);
    // The change is announced and readable although no native window exists yet; showing the
    // window then applies it.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(controller.GetHPosition(), 30);
    controller.SetVisible(true);
    EXPECT_EQ(window.GetPosition().GetX(), 30);
    controller.GetHPositionChangedEvent().RemoveAllListeners(&onH);
}

TEST_F(SkinWindowController, ClosingResetsPositionsAndTheNextShowIsCentred)
{
    // Runs once for a window that is merely hidden by its close button and once for one that is
    // destroyed by it.
    for (const bool hideOnClose : {true, false})
    {
        SCOPED_TRACE(hideOnClose);
        Vantry::GUI::CGenericWindow other;
        other.SetSize(Vantry::Core::C2DSize(200, 100));
        other.SetHideOnClose(hideOnClose);
        CWindowController closing(&other);
        closing.GetOpenList().Add(new CWindowControllerTestCreate(other));
        closing.SetResetPositionOnClose(true);
        closing.SetVisible(true);
        // Positions given before the opening are used for the first placement instead of the
        // centre.
        closing.SetHPosition(30);
        closing.SetVPosition(40);
        closing.OnSkinOpened();
        EXPECT_EQ(other.GetPosition(), C2DPoint(30, 40));
        // Closes through the native button, as a user would, so the controller has to learn of it
        // from the window.
        NSWindowTestPressCloseButton(other.GetOwnNativeWindow());
        EXPECT_EQ(closing.GetHPosition(), CWindowController::kUnsetPosition);
        EXPECT_EQ(closing.GetVPosition(), CWindowController::kUnsetPosition);
        EXPECT_EQ(other.IsCreated(), hideOnClose);
        // A destroyed window waits for the next opening of the skin.
        if (!hideOnClose)
            closing.OnSkinOpened();
        closing.SetVisible(true);
        EXPECT_TRUE(other.IsCreated());
        EXPECT_EQ(other.GetPosition(), Centred());
        // As in the fixture, the controller lets go before the window closes. It is declared after
        // the window and therefore also destroyed before it.
        closing.Disconnect();
        other.Close();
    }
}

TEST_F(SkinWindowController, MovesAreTrackedWhileShownAndNothingHappensAfterDisconnect)
{
    controller.SetVisible(true);
    controller.OnSkinOpened();
    int events = 0;
    TestSupport::CFunctionCommand onV([&] { ++events; });
    controller.GetVPositionChangedEvent().AddListener(&onV);
    // The window is moved directly, not through the controller, which has to pick up both
    // coordinates from the window.
    window.SetPosition(C2DPoint(12, 34));
    EXPECT_EQ(controller.GetHPosition(), 12);
    EXPECT_EQ(controller.GetVPosition(), 34);
    // At least one event is asked for, because the number of notifications for a single move is
    // left open.
    EXPECT_GE(events, 1);
    controller.GetVPositionChangedEvent().RemoveAllListeners(&onV);

    // From here on calls to the controller must not reach the window: hiding it and setting 50
    // leave it visible at (12, 34).
    controller.Disconnect();
    controller.SetVisible(false);
    controller.SetHPosition(50);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(window.GetPosition(), C2DPoint(12, 34));
}

namespace {

// Sets windows up from skin attributes through a real handler, so the controller, its place in the
// skin's open list and the published objects are tested together.
class SkinSetupWindow : public SkinUIHandlerTest::CHandlerFixture
{
protected:
    ~SkinSetupWindow() override
    {
        // The window is a member of this class and is destroyed before the base fixture, so the
        // objects published over it are cleared while it still exists.
        skinData.GetSkinModel().Clear();
        window.Close();
    }
    // Builds the attributes, sets the window up and adds the creating command to the controller's
    // list. The controller is used even where false is expected, as a failed registration still
    // yields one. The controller's list stays current afterwards, so each caller has to pop it.
    CWindowController* SetUpWindow(const std::vector<std::pair<const char*, const char*>>& pairs, bool expected = true)
    {
        Vantry::Containers::CNamedAttributes attributes;
        for (const auto& [pName, pValue] : pairs)
            attributes.SetValue(pName, pValue);
        CWindowController* pController = nullptr;
        EXPECT_EQ(Vantry::AppEngine::SetupWindow(Handler(), window, attributes, &pController), expected);
        pController->GetOpenList().Add(new CWindowControllerTestCreate(window));
        return pController;
    }
    Vantry::GUI::CGenericWindow window;
};

} // namespace

TEST_F(SkinSetupWindow, AModalVisibleWindowStartsHiddenAndItsListTakesTheWidgetsBuiltInside)
{
    CWindowController* pController = SetUpWindow({{"modal", "true"}, {"visible", "true"}, {"title", "Tools"},
                                            {"opacity", "50%"}, {"h_position", "100.5"}});
    // While this list is current, widgets built next are added to it and so open with this window,
    // not with the skin.
    EXPECT_EQ(Handler().GetCurrentOpenList(), &pController->GetOpenList());
    Handler().PopOpenList();
    EXPECT_TRUE(pController->IsModal());
    // Being modal overrides the "visible" attribute at the start; the window waits for an explicit
    // show.
    EXPECT_FALSE(pController->IsVisible());
    EXPECT_STREQ(window.GetTitle(), "Tools");
    EXPECT_FLOAT_EQ(window.GetOpacity(), 0.5f);
    // The position is stored as written. Rounding happens at placement, where 100.5 becomes 101.
    EXPECT_EQ(pController->GetHPosition(), 100.5);
    EXPECT_EQ(pController->GetVPosition(), CWindowController::kUnsetPosition);
    // The opening answers whether the native window exists: not for a hidden window.
    EXPECT_FALSE(skinData.GetWidgetOpenList().Execute());
    EXPECT_FALSE(window.IsCreated());
    pController->SetVisible(true);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_EQ(window.GetPosition().GetX(), 101);
    pController->SetVisible(false);
}

TEST_F(SkinSetupWindow, ANaNPositionIsUnset)
{
    CWindowController* pController = SetUpWindow({{"h_position", "nan"}, {"v_position", "-1e300"}});
    Handler().PopOpenList();
    EXPECT_EQ(pController->GetHPosition(), CWindowController::kUnsetPosition);
    // A finite value is kept however large it is; unlike NaN, it is not turned into the unset
    // position here.
    EXPECT_EQ(pController->GetVPosition(), -1e300);
}

TEST_F(SkinSetupWindow, TheReferencedWindowStateIsPublished)
{
    // References are noted before the setup, which decides then which objects to make. Focus and
    // opacity are left out and so must be absent.
    auto& ids = Handler().GetModelFactory().GetReferencedIds();
    for (const char* pId : {"w.visible", "w.h_position", "w.modal", "w.title"})
        ids.AddId(pId);
    CWindowController* pController = SetUpWindow({{"id", "w"}, {"modal", "1"}, {"visible", "1"}, {"title", "Tools"}});
    Handler().PopOpenList();
    auto& objects = Handler().GetModelFactory().GetObjects();
    EXPECT_EQ(Vantry::AppEngine::FindObjectById(objects, "w.focus", false), nullptr);
    EXPECT_EQ(Vantry::AppEngine::FindObjectById(objects, "w.opacity", false), nullptr);
    auto* pH = Vantry::AppEngine::FindParamById(objects, "w.h_position", true);
    ASSERT_NE(pH, nullptr);
    EXPECT_STREQ(pH->GetInfo().GetName(), "H Position");
    // The upper bound is the largest 32-bit integer, the same value at which placement saturates.
    EXPECT_EQ(pH->GetInfo().GetMax(), 2147483647.0);
    EXPECT_EQ(pH->GetValue(), CWindowController::kUnsetPosition);
    auto* pTitle = Vantry::AppEngine::FindStringById(objects, "w.title", true);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_STREQ(pTitle->GetValue(), "Tools");
    // The default text is the title from the attributes. Writing the object then changes the title
    // of the window itself.
    EXPECT_STREQ(pTitle->GetInfo().GetDefaultText(), "Tools");
    pTitle->SetValue("Mixer");
    EXPECT_STREQ(window.GetTitle(), "Mixer");
    auto* pVisible = Vantry::AppEngine::FindParamById(objects, "w.visible", true);
    ASSERT_NE(pVisible, nullptr);
    skinData.GetWidgetOpenList().Execute();
    EXPECT_FALSE(window.IsCreated());
    // Writing 1 goes through the controller to the window: it creates the native window that the
    // opening above left out.
    pVisible->SetValue(1.0);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_TRUE(pController->IsVisible());
    EXPECT_TRUE(pController->IsModal());
    pVisible->SetValue(0.0);
}

TEST_F(SkinSetupWindow, AFailedRegistrationStopsTheLaterObjectsWhileTheWindowWorks)
{
    auto& factory = Handler().GetModelFactory();
    for (const char* pId : {"w.visible", "w.modal", "w.title", "w.h_position"})
        factory.GetReferencedIds().AddId(pId);
    // Takes the name "w.modal" in advance. The parameter is made with new and left to the model,
    // so nothing here deletes it.
    ASSERT_TRUE(factory.GetSkinModel().AddParam("w.modal", new Vantry::DataModel::Objects::CCaptureParam, nullptr, 1));
    CWindowController* pController = SetUpWindow({{"id", "w"}, {"title", "Tools"}}, false);
    Handler().PopOpenList();
    auto& objects = factory.GetObjects();
    // The window's objects are registered in a fixed order: visibility comes before the refused
    // modal state, title and position after it. So the first exists and the other two do not.
    EXPECT_EQ(Vantry::AppEngine::FindObjectById(objects, "w.title", false), nullptr);
    EXPECT_EQ(Vantry::AppEngine::FindObjectById(objects, "w.h_position", false), nullptr);
    auto* pVisible = Vantry::AppEngine::FindParamById(objects, "w.visible", true);
    ASSERT_NE(pVisible, nullptr);
    skinData.GetWidgetOpenList().Execute();
    pVisible->SetValue(1.0);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_TRUE(pController->IsVisible());
    // The title attribute was applied although its object was not published.
    EXPECT_STREQ(window.GetTitle(), "Tools");
    pVisible->SetValue(0.0);
}
