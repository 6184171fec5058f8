// The skin root widget and its two-pass loader: the passes and their texts, the SKIN element's
// attributes, right clicks, the window objects, loading and unloading, opening with the view,
// undo points, the dim level, the stored state and the relay of persistent changes.

#include "SkinRootWidgetTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Support/CustomWidgetTestSupport.h"

#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/ICustomWidgetFactory.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageGraphics.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace SkinRootWidgetTest {

using Vantry::AppEngine::CGUISkinWidget;
using Vantry::Core::IMessageLog;

namespace {

// Matches whole messages, not parts of them: "Parsing the skin..." does not count inside
// "Pre-Parsing the skin...", and a text with anything added counts 0.
int SRWCount(const Texts& texts, const std::string& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// A click whose Control key is down or up.
class CSRWMouseEvent : public virtual Vantry::GUI::IMouseEvent
{
public:
    explicit CSRWMouseEvent(bool control) : m_bControl(control) {}
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Vantry::Core::C2DPoint GetPosition() const override { return {}; }
    // Kind 3 is the one key this event can report as down. Other kinds read as up even when the
    // flag is set, so a target that tests another modifier sees a plain click.
    bool IsModifierKeyDown(int kind) const override { return kind == 3 && m_bControl; }
    bool IsButtonDown(int) const override { return false; }
    bool IsAnyButtonDown() const override { return false; }

private:
    bool m_bControl;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

// Notes the "scale" attribute of every element it is asked for; makes an empty widget.
class CSRWProbeFactory : public Vantry::AppEngine::ICustomWidgetFactory
{
public:
    class CWidget : public CustomWidgetTest::CPlainCustomWidget
    {
    };
    Vantry::AppEngine::ICustomWidget* CreateWidget(const Vantry::Containers::IConstNamedAttributes& attributes) const override
    {
        // A missing attribute gives null here and is noted as "-", which keeps it apart from an
        // attribute that is present but empty.
        const char* pScale = attributes.GetValue("scale");
        scales.emplace_back(pScale ? pScale : "-");
        return new CWidget();
    }
    // Mutable because CreateWidget is const yet has to record what it was asked for.
    mutable Texts scales;
};

// Counts the notifications of an event for as long as it lives.
class CSRWCounter
{
public:
    // The command's address can be handed out here because members are initialised before the
    // constructor body runs, although m_Command is declared last.
    explicit CSRWCounter(Vantry::Core::IEventProvider& event) : m_pEvent(&event) { event.AddListener(&m_Command); }
    ~CSRWCounter()
    {
        if (m_pEvent)
            m_pEvent->RemoveAllListeners(&m_Command);
    }
    // The event holds the address of m_Command and the lambda holds this, so a copy would carry a
    // lambda that counts into the first object and would never have been registered itself.
    CSRWCounter(const CSRWCounter&) = delete;
    CSRWCounter& operator=(const CSRWCounter&) = delete;
    // For an event that dies before its counter: the destructor then skips the removal and does
    // not touch a destroyed event.
    void Forget() { m_pEvent = nullptr; }
    int count = 0;

private:
    // Null after Forget, which is what the destructor checks.
    Vantry::Core::IEventProvider* m_pEvent;
    TestSupport::CFunctionCommand m_Command{[this] { ++count; }};
};

} // namespace

// An empty subclass, so that the tests run under this suite name while the setup stays in the
// shared fixture.
class SkinRootWidget : public CRootWidgetFixture
{
};

// Each pass logs one text, so counting the texts tells which passes ran. The log is cleared
// between steps so that a count covers one call.
TEST_F(SkinRootWidget, PassesLogTheirTextsAndAPreParseCountsAsTheFirstPass)
{
    const std::string path = Write(RootSkin(kGainModel));
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    const Texts fileBoth{"Pre-Parsing the model...", "Parsing the skin..."};

    ASSERT_TRUE(factory.PreParseSkinFile(path.c_str()));
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Pre-Parsing the model..."), 1);
    Widget().GetLoadLog().Clear();
    // The pass done above stands in for this load's own first pass, so just the second text
    // appears. The load also uses it up, which is why IsPreParsed is false afterwards.
    ASSERT_TRUE(factory.LoadSkinFile(path.c_str(), nullptr));
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Pre-Parsing the model..."), 0);
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Parsing the skin..."), 1);
    EXPECT_FALSE(factory.IsPreParsed());

    // As the widget does after every load: the next load starts from a fresh state.
    auto unload = [&]
    {
        factory.ResetHandlerState();
        Widget().UnloadSkin();
        Widget().GetLoadLog().Clear();
    };
    unload();
    ASSERT_TRUE(factory.LoadSkinFile(path.c_str(), nullptr));
    for (const std::string& text : fileBoth)
        EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), text), 1) << text;

    unload();
    // A skin given as a string logs its own pair of texts: "skin" in place of "model" for the
    // first pass and "string" in place of "skin" for the second.
    ASSERT_TRUE(factory.LoadSkinString(RootSkin(kGainModel).c_str(), nullptr));
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Pre-Parsing the skin..."), 1);
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Parsing the string..."), 1);
    EXPECT_TRUE(Messages(IMessageLog::kError).empty());
    unload();
}

TEST_F(SkinRootWidget, AFailedPassLogsTheFatalErrorAndAFailedPreParseSkipsTheBuild)
{
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    // Not well-formed, since ROW is never closed: the first pass fails on the syntax. The missing
    // second text shows that the build was not started.
    const std::string broken = Write("<SKIN><ROW></SKIN>");
    EXPECT_FALSE(factory.LoadSkinFile(broken.c_str(), nullptr));
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kError), "Fatal error: skin loading failed"), 1);
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Parsing the skin..."), 0);

    Widget().GetLoadLog().Clear();
    // Well-formed, but the root element is MODEL and not SKIN. It fails in the first pass too, and
    // the failed pass must not leave the factory marked as pre-parsed.
    EXPECT_FALSE(factory.LoadSkinString("<MODEL/>", nullptr));
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kError), "Fatal error: skin loading failed"), 1);
    EXPECT_EQ(SRWCount(Messages(IMessageLog::kInfo), "Parsing the string..."), 0);
    EXPECT_FALSE(factory.IsPreParsed());
}

TEST_F(SkinRootWidget, PreParseDefinesThePixelScaleAndTheBuildAnnouncesTheEngineVersion)
{
    // Kept as a plain pointer so that the recorded texts can still be read after the factory is
    // registered.
    auto* pProbe = new CSRWProbeFactory();
    Widget().GetFactory().RegisterCustomWidgetFactory("PROBE", pProbe, true);
    // Set before the pass, because the pass turns the scale into the text that
    // $PIXEL_SCALE_FACTOR$ is replaced with.
    Widget().GetSkinData().SetPixelScale(1.5);
    const std::string path = Write(RootSkin(R"X(<PROBE scale="$PIXEL_SCALE_FACTOR$"/>)X"));
    ASSERT_TRUE(Widget().GetFactory().PreParseSkinFile(path.c_str()));
    // One entry, so the pre-parse asked for the widget once. The scale is written with 20
    // decimals, and 1.5 has an exact binary form, so no rounding digits show up.
    EXPECT_EQ(pProbe->scales, Texts{"1.50000000000000000000"});

    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", R"X(name="N" author="A")X")).c_str(), 1.0));
    EXPECT_STREQ(Widget().GetEngineLanguageVersion(), "2.7");
    EXPECT_STREQ(Widget().GetName(), "N");
    EXPECT_STREQ(Widget().GetAuthor(), "A");
    // The skin has no comment attribute: the getter gives an empty string, not null.
    EXPECT_STREQ(Widget().GetComment(), "");
}

TEST_F(SkinRootWidget, RefreshPriorityAndReportFlags)
{
    struct SCase
    {
        const char* pAttributes;
        int priority;
    };
    // Each skin loads after the one before: without the attribute the priority stays.
    const SCase cases[] = {
        {R"X(refresh_priority="normal")X", 1}, {R"X(refresh_priority="high")X", 2}, {"", 2},
        {R"X(refresh_priority="High")X", 0},   {R"X(refresh_priority="high")X", 2},
    };
    for (const SCase& c : cases)
    {
        Widget().UnloadSkin();
        ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", c.pAttributes)).c_str(), 1.0)) << c.pAttributes;
        EXPECT_EQ(Widget().GetSkinData().GetRefreshPriority(), c.priority) << c.pAttributes;
    }

    Widget().UnloadSkin();
    // Both flags are given the opposite of their defaults, so the next load, without the
    // attributes, shows that they go back to the defaults. The refresh priority, by contrast,
    // keeps its value.
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", R"X(show_info="1" show_warnings="0")X")).c_str(), 1.0));
    EXPECT_TRUE(Widget().GetShowInfo());
    EXPECT_FALSE(Widget().GetShowWarnings());
    Widget().UnloadSkin();
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("")).c_str(), 1.0));
    EXPECT_FALSE(Widget().GetShowInfo());
    EXPECT_TRUE(Widget().GetShowWarnings());
}

TEST_F(SkinRootWidget, WindowOpacityIsReadClampedAndNonFiniteTextsCountAsTheDefault)
{
    struct SCase
    {
        const char* pText;
        double level;
    };
    // A percent sign divides by 100, so "50%" is 0.5, while "150" is taken as it stands and
    // clamped to 1. "-inf%" gives 1 and not 0, so a non-finite number has to be caught before the
    // clamp.
    const SCase cases[] = {{"50%", 0.5}, {"150", 1.0}, {"-2", 0.0}, {"0.25", 0.25},
                           {"nan", 1.0}, {"inf", 1.0}, {"-inf%", 1.0}, {"abc", 1.0}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(Vantry::AppEngine::ReadWindowOpacity(c.pText), c.level) << c.pText;
        Widget().UnloadSkin();
        // A level that no row expects. Without it a load that ignored a bad text could pass on the
        // 1.0 left by the row before.
        Widget().SetDimLevel(0.75);
        const std::string attributes = std::string("window.opacity=\"") + c.pText + "\"";
        ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", attributes)).c_str(), 1.0)) << c.pText;
        EXPECT_EQ(Widget().GetDimLevel(), c.level) << c.pText;
    }
}

TEST_F(SkinRootWidget, AWholeSkinWithoutImageOrColourIsBlack)
{
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("")).c_str(), 1.0));
    auto* pGraphics = Widget().GetHeld().GetGraphicsWrapper().GetGraphics();
    // The type tells the colour rule from a background image, which would give a CImageGraphics
    // here. The hit test then shows that the drawer covers a point inside the skin.
    EXPECT_NE(dynamic_cast<Vantry::Graphics::CColorDrawer*>(pGraphics), nullptr);
    EXPECT_TRUE(Widget().GetHeld().GetGraphics().HitTest(Vantry::Core::C2DPoint(1, 1)));
}

TEST_F(SkinRootWidget, RightClickRunsTheSkinsActionElseTheDefaultCommand)
{
    int defaults = 0;
    int actions = 0;
    TestSupport::CFunctionCommand defaultCommand([&] { ++defaults; });
    Widget().SetDefaultRightClickCommand(&defaultCommand);
    struct SCase
    {
        const char* pAttributes;
        int defaults;
        int actions;
    };
    // An absent attribute and an empty one differ: absent leaves the default command in place,
    // while empty switches the right click off, so neither counter moves.
    const SCase cases[] = {
        {"", 1, 0},
        {R"X(right_click_action="")X", 0, 0},
        {R"X(right_click_action="menu")X", 0, 1},
    };
    for (const SCase& c : cases)
    {
        defaults = actions = 0;
        Widget().UnloadSkin();
        auto* pAction = new Vantry::DataModel::Objects::CAction(new TestSupport::CFunctionCommand([&] { ++actions; }));
        // Added again for each case, after the unload and before the load, so that the id "menu"
        // can be resolved while the skin is built.
        Model().AddAction("menu", pAction, nullptr, 1);
        ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", c.pAttributes)).c_str(), 1.0)) << c.pAttributes;
        Vantry::AppEngine::CSkinWidgetMouseTarget& target = Widget().GetHeld().GetSkinMouseTarget();
        target.OnRightClick(CSRWMouseEvent(false));
        EXPECT_EQ(defaults, c.defaults) << c.pAttributes;
        EXPECT_EQ(actions, c.actions) << c.pAttributes;

        // A Control-click is a right click; a plain left click is nothing.
        target.OnLeftClick(CSRWMouseEvent(false));
        target.OnLeftClick(CSRWMouseEvent(true));
        // The right click above counted once and the Control-click must do the same thing again,
        // hence the factor 2. For "menu" that is 2 * (0 + 1) = 2. A plain left click that ran
        // anything would make it 3.
        EXPECT_EQ(defaults + actions, 2 * (c.defaults + c.actions)) << c.pAttributes;
    }

    // Closing the skin lets the connected action go: the default command is back.
    Widget().UnloadSkin();
    // The last case had connected "menu", so getting the default command back by address shows
    // that the unload replaced it.
    EXPECT_EQ(Widget().GetRightClickAction(), &defaultCommand);
}

TEST_F(SkinRootWidget, WindowObjectsAreMadeOnlyWhenReferencedAndNotDefined)
{
    const std::string plain = Write(RootSkin("", R"X(window.opacity="40%")X"));
    ASSERT_NE(Widget().PreParseSkin(plain.c_str()), nullptr);
    ASSERT_TRUE(Widget().LoadSkin(plain.c_str(), 1.0));
    // The attribute alone sets the opacity but makes no object: nobody added the id between the
    // two passes.
    EXPECT_EQ(Model().GetObjects().Find("window.opacity"), nullptr);
    EXPECT_EQ(Model().GetObjects().Find("window.loaded"), nullptr);

    Widget().UnloadSkin();
    Vantry::AppEngine::ISkinModelExposure* pIds = Widget().PreParseSkin(plain.c_str());
    ASSERT_NE(pIds, nullptr);
    EXPECT_STREQ(Widget().GetPreParsedPath(), plain.c_str());
    // Ids have to be added between the pre-parse and the load, since the load decides from them
    // which window objects to make.
    pIds->AddId("window.opacity");
    pIds->AddId("window.loaded");
    ASSERT_TRUE(Widget().LoadSkin(plain.c_str(), 1.0));
    // The load used up the pre-parse, so a later load cannot take this result for its own.
    EXPECT_STREQ(Widget().GetPreParsedPath(), "");
    Vantry::DataModel::Objects::ICaptureParam* pOpacity = Param("window.opacity");
    ASSERT_NE(pOpacity, nullptr);
    EXPECT_DOUBLE_EQ(pOpacity->GetValue(), 0.4);
    // The attribute's 40% becomes the default as well as the value, so a reset of the param
    // returns to the skin's opacity and not to 1.
    EXPECT_DOUBLE_EQ(pOpacity->GetInfo().GetDefault(), 0.4);
    // The param is live: writing it moves the dim level of the widget at once.
    pOpacity->SetValue(0.8);
    EXPECT_DOUBLE_EQ(Widget().GetDimLevel(), 0.8);
    auto* pLoaded = Vantry::AppEngine::FindConstParamById(Model().GetObjects(), "window.loaded", false);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetValue(), 0.0);

    // The model defines "window.opacity" itself: the skin's own object stays.
    Widget().UnloadSkin();
    const std::string defined =
        Write(RootSkin(R"X(<MODEL><PARAM id="window.opacity" min="0" max="1" default="0.125" exposed="true"/></MODEL>)X"));
    pIds = Widget().PreParseSkin(defined.c_str());
    ASSERT_NE(pIds, nullptr);
    pIds->AddId("window.opacity");
    ASSERT_TRUE(Widget().LoadSkin(defined.c_str(), 1.0));
    ASSERT_NE(Param("window.opacity"), nullptr);
    EXPECT_DOUBLE_EQ(Param("window.opacity")->GetValue(), 0.125);
}

TEST_F(SkinRootWidget, AWholeSkinWithADropTargetLoadsWithOneAliveParam)
{
    // The drop target names "gain", so the model that defines it has to come before the WIDGET
    // element in the skin.
    const std::string path = Write(RootSkin(std::string(kGainModel) +
                                            R"X(<WIDGET id="w" width="20" height="10" drop_target_ids="gain"/>)X"));
    const bool loaded = Widget().LoadSkin(path.c_str(), 1.0);
    const Texts errors = Messages(IMessageLog::kError);
    // The first logged error goes into the failure text, with an empty string when there is none,
    // because front() on an empty list is undefined.
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    ASSERT_NE(Param("alive"), nullptr);
    EXPECT_EQ(Param("alive")->GetValue(), 1.0);
}

TEST_F(SkinRootWidget, AnErrorOfTheBuildFailsTheLoadAndLeavesNoSkin)
{
    // Well-formed, so the first pass has no syntax error to stop on; the PARAM lacks its
    // attributes, and the load has to fail and undo what it had done so far: path, zoom, the
    // registered widget object and the log.
    const std::string bad = Write(RootSkin(R"X(<MODEL><PARAM/></MODEL>)X"));
    EXPECT_FALSE(Widget().LoadSkin(bad.c_str(), 1.0));
    EXPECT_STREQ(Widget().GetLoadedPath(), "");
    EXPECT_EQ(Widget().GetLoadedZoom(), 0.0);
    EXPECT_EQ(Model().GetObjects().Find("vantryUI.widget"), nullptr);
    EXPECT_EQ(Widget().GetLoadLog().GetCount(), 0);

    const std::string good = Write(RootSkin(kGainModel));
    ASSERT_TRUE(Widget().LoadSkin(good.c_str(), 1.5));
    EXPECT_TRUE(Widget().IsSkinLoaded(good.c_str(), 1.5));
    // The zoom is compared exactly. The next double above 1.5 already counts as another zoom, with
    // no tolerance.
    EXPECT_FALSE(Widget().IsSkinLoaded(good.c_str(), std::nextafter(1.5, 2.0)));
    EXPECT_FALSE(Widget().IsSkinLoaded(nullptr, 1.5));
    Widget().UnloadSkin();
    // With no skin loaded, the state is an empty path at zoom 0, and a null path is treated like
    // an empty one.
    EXPECT_TRUE(Widget().IsSkinLoaded(nullptr, 0.0));
    EXPECT_TRUE(Widget().IsSkinLoaded("", 0.0));
}

TEST_F(SkinRootWidget, TheModelOffersItsThreadAndTheWidget)
{
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("")).c_str(), 1.0));
    Vantry::Runtime::IDynamicObject* pThread = Model().GetObjects().Find("vantryUI.model_thread");
    ASSERT_NE(pThread, nullptr);
    // QueryInterface gives the address of one base, which can differ from the address of the whole
    // object. The cast picks that same base so that the two pointers can be compared.
    EXPECT_EQ(pThread->QueryInterface(Vantry::AppEngine::CSkinModel::kRefreshTimeInterfaceId),
              static_cast<Vantry::Core::IRefreshTime*>(&Widget().GetInvokerSerializer()));
    Vantry::Runtime::IDynamicObject* pWidgetObject = Model().GetObjects().Find("vantryUI.widget");
    ASSERT_NE(pWidgetObject, nullptr);
    EXPECT_EQ(pWidgetObject->QueryInterface(Vantry::AppEngine::kSkinWidgetInterfaceId),
              static_cast<Vantry::GUI::IWidget*>(&Widget()));
}

TEST_F(SkinRootWidget, TheModelOpensWithTheViewAndKeepsItsStateAcrossLoads)
{
    int early = 0;
    // Posted before the serializer is started. It has to wait in the queue through the load and
    // run once when the view opens, neither lost nor run twice.
    Widget().GetInvokerSerializer().InvokeAsync(new TestSupport::CFunctionCommand([&] { ++early; }), true);
    const std::string path = Write(RootSkin(kGainModel, R"X(refresh_priority="normal")X"));
    ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
    EXPECT_FALSE(Widget().IsOpen());
    EXPECT_FALSE(Widget().GetEditorTimer().IsEnabled());
    EXPECT_EQ(early, 0);

    // Opening starts the model, both serializers and the editor timer together; the unload below
    // has to stop them again even though the view stays.
    ShowInWindow();
    EXPECT_TRUE(Widget().IsOpen());
    EXPECT_TRUE(Model().IsEnabled());
    EXPECT_TRUE(Widget().GetInvokerSerializer().IsStarted());
    EXPECT_TRUE(Widget().GetTimerSerializer().IsEnabled());
    EXPECT_TRUE(Widget().GetEditorTimer().IsEnabled());
    EXPECT_EQ(early, 1);

    ASSERT_NE(Param("gain"), nullptr);
    // Changed while open, so the value has to travel through the state saved by the unload to be
    // found again after the next load.
    Param("gain")->SetValue(0.75);
    Widget().UnloadSkin();
    EXPECT_FALSE(Widget().IsOpen());
    EXPECT_FALSE(Widget().GetEditorTimer().IsEnabled());
    EXPECT_FALSE(Widget().GetTimerSerializer().IsEnabled());
    EXPECT_FALSE(Widget().GetInvokerSerializer().IsStarted());

    // The view exists: the skin loads open, with the state saved at its close.
    ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
    EXPECT_TRUE(Widget().IsOpen());
    ASSERT_NE(Param("gain"), nullptr);
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.75);
}

TEST_F(SkinRootWidget, EveryGestureThatChangedSomethingIsOneUndoPoint)
{
    CCountingHistory history;
    Widget().SetHistoryManager(&history);
    ShowInWindow();
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin(kGainModel)).c_str(), 1.0));
    Vantry::AppEngine::CGUISkinData& data = Widget().GetSkinData();
    // Made after the load, so that notifications of the load itself are not counted.
    CSRWCounter undoPoints(Widget().GetUndoPointEvent());
    // The value is used only when change is true. A gesture without a change still runs the begin
    // and end pair, which is the case that must not give an undo point.
    auto gesture = [&](double value, bool change)
    {
        data.BeginCapture();
        if (change)
            Param("gain")->SetValue(value);
        data.EndCapture();
    };

    gesture(0.5, true);
    EXPECT_EQ(undoPoints.count, 1);
    EXPECT_EQ(history.pushes, 1);
    gesture(0.0, false);
    EXPECT_EQ(history.pushes, 1);
    // While the history is restoring, a changed value gives neither a push nor an undo event: the
    // event count is still 1 at the end of the test.
    history.restoring = true;
    gesture(0.25, true);
    EXPECT_EQ(history.pushes, 1);
    history.restoring = false;
    // Changes outside any gesture are forgotten when the next one begins.
    Param("gain")->SetValue(0.9);
    EXPECT_GT(Widget().GetChangeCount(), 0);
    // The change to 0.9 left a count above zero. If beginning the capture did not clear it, this
    // empty gesture would end as a second undo point.
    gesture(0.0, false);
    EXPECT_EQ(history.pushes, 1);
    EXPECT_EQ(undoPoints.count, 1);
}

TEST_F(SkinRootWidget, DimLevelReachesTheWindowOnlyOnceOneExists)
{
    CSRWCounter changes(Widget().GetDimLevelChangedEvent());
    Widget().SetDimLevel(0.5);
    // Without a window the level is stored and no change is announced.
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(Widget().GetDimLevel(), 0.5);

    ShowInWindow();
    NSWindow* pWindow = static_cast<NSWindow*>(window);
    Widget().SetDimLevel(0.25);
    EXPECT_EQ(changes.count, 1);
    // The level maps to an alpha that stays visible at 0: 35.5 / 255 is about 0.14. For 0.25 it is
    // (55 + 35.5) / 255, about 0.355. Both sides are cut to float so that they compare equal.
    const float expected = static_cast<float>((0.25 * 220.0 + 35.5) / 255.0);
    EXPECT_EQ(static_cast<float>(AppKitTest::Msg<CGFloat>(window, "alphaValue")), expected);
    // Setting the same level again announces nothing.
    Widget().SetDimLevel(0.25);
    EXPECT_EQ(changes.count, 1);
    // Translucent by the dim level, the window reads that level; made translucent by something
    // else, it reads as undimmed; an opaque window shows the stored level.
    EXPECT_FALSE(Vantry::GUI::IsNativeWindowOpaque(pWindow));
    EXPECT_EQ(Widget().GetDimLevel(), 0.25);
    // An alpha of 0.75 is not the 0.355 that belongs to the stored level, so it counts as someone
    // else's and the level reads 1. The stored 0.25 is not lost, as the opaque case below shows.
    Vantry::GUI::SetNativeWindowOpacity(pWindow, 0.75f);
    EXPECT_EQ(Widget().GetDimLevel(), 1.0);
    Vantry::GUI::SetNativeWindowOpacity(pWindow, 1.0f);
    EXPECT_EQ(Widget().GetDimLevel(), 0.25);
}

TEST_F(SkinRootWidget, StateIsSavedWholeAndRestoredWithoutCountingAsAChange)
{
    CCountingHistory history;
    Widget().SetHistoryManager(&history);
    ShowInWindow();
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin(kGainModel)).c_str(), 1.0));
    Param("gain")->SetValue(0.5);

    Vantry::Serialization::CMemDataObject saved;
    ASSERT_TRUE(Widget().Serialize(saved));
    std::int32_t version = 0;
    ASSERT_TRUE(saved.ReadInt32("version", version));
    EXPECT_EQ(version, 2);

    // Restored inside a gesture: no undo point.
    Param("gain")->SetValue(0.1);
    // Begun after the change to 0.1, so that change is dropped and the restore to 0.5 is the one
    // candidate for an undo point. The restore must not be counted, or the history would record
    // its own work.
    Widget().GetSkinData().BeginCapture();
    ASSERT_TRUE(Widget().DeSerialize(saved));
    Widget().GetSkinData().EndCapture();
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.5);
    EXPECT_EQ(history.pushes, 0);

    // An incremental stream without "state" keeps everything.
    Param("gain")->SetValue(0.3);
    // The kind of stream decides what a missing "state" means: unchanged in an incremental one,
    // empty in a whole one.
    Vantry::Serialization::CIncrementalMemDataObject incremental(nullptr, true, nullptr);
    ASSERT_TRUE(Widget().DeSerialize(incremental));
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.3);
    EXPECT_FALSE(Widget().GetModelState().GetParams().empty());

    // A whole stream without "state" empties the kept state and sets nothing.
    Vantry::Serialization::CMemDataObject empty;
    ASSERT_TRUE(Widget().DeSerialize(empty));
    EXPECT_TRUE(Widget().GetModelState().GetParams().empty());
    // Emptying the kept state does not reset the live params: gain keeps its 0.3.
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.3);
}

TEST_F(SkinRootWidget, PersistentChangesOfOtherThreadsReachTheGUIThread)
{
    ShowInWindow();
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin(kGainModel)).c_str(), 1.0));
    CSRWCounter changed(Widget().GetChangedEvent());
    // On the GUI thread the event fires within the call, so no idle run is needed before the
    // count.
    Param("gain")->SetValue(0.5);
    EXPECT_EQ(changed.count, 1);

    Vantry::DataModel::Objects::ICaptureParam* pGain = Param("gain");
    // The join guarantees that the value is set, yet the count stays at 1: a change from another
    // thread posts a relay, and the event fires when the GUI thread gets to it.
    std::thread([pGain] { pGain->SetValue(0.75); }).join();
    EXPECT_EQ(changed.count, 1);
    RunUntilIdle();
    EXPECT_EQ(changed.count, 2);

    // The widget goes while a relay is posted: the post does nothing.
    std::thread([pGain] { pGain->SetValue(0.125); }).join();
    // The event goes with the widget, so the counter has to let go of it first. The relay is still
    // queued at that point and runs in the last RunUntilIdle, after the widget is gone.
    changed.Forget();
    pWidget.reset();
    RunUntilIdle();
    EXPECT_EQ(changed.count, 2);
}

} // namespace SkinRootWidgetTest

namespace SkinRootWidgetTest {

namespace {

// A 4 x 3 PNG file beside the skin at the path.
std::string SRWWriteImage(const std::string& skinPath, const char* pName)
{
    // Keeps the folder with its slash: "/a/s.xml" and "bg.png" give "/a/bg.png". Without a slash
    // rfind gives npos, npos + 1 wraps to 0, and the bare name is used.
    const std::string path = skinPath.substr(0, skinPath.rfind('/') + 1) + pName;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 3);
    cairo_surface_write_to_png(pSurface, path.c_str());
    cairo_surface_destroy(pSurface);
    return path;
}

} // namespace

TEST_F(SkinRootWidget, BackgroundImageDrawModes)
{
    struct SCase
    {
        const char* pAttributes;
        int drawMode;
    };
    // With both attributes set, stretch wins over repeat. Both "1" and "true" count as true.
    const SCase cases[] = {
        {"", Vantry::Graphics::CImageGraphics::kDrawNormal},
        {R"X(repeat="true")X", Vantry::Graphics::CImageGraphics::kDrawRepeat},
        {R"X(stretch="1")X", Vantry::Graphics::CImageGraphics::kDrawStretch},
        {R"X(repeat="true" stretch="true")X", Vantry::Graphics::CImageGraphics::kDrawStretch},
    };
    for (const SCase& c : cases)
    {
        Widget().UnloadSkin();
        const std::string path = Write(RootSkin("", std::string(R"X(background_image="bg.png" )X") + c.pAttributes));
        // Written once the skin's path is known and before the load, because the skin names the
        // image relative to its own folder.
        SRWWriteImage(path, "bg.png");
        ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0)) << c.pAttributes;
        auto* pImage = dynamic_cast<Vantry::Graphics::CImageGraphics*>(
            Widget().GetHeld().GetGraphicsWrapper().GetGraphics());
        ASSERT_NE(pImage, nullptr) << c.pAttributes;
        EXPECT_EQ(pImage->GetDrawMode(), c.drawMode) << c.pAttributes;
    }

    // An image that cannot be loaded falls back to the colour rule.
    Widget().UnloadSkin();
    ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", R"X(background_image="missing.png")X")).c_str(), 1.0));
    EXPECT_NE(dynamic_cast<Vantry::Graphics::CColorDrawer*>(Widget().GetHeld().GetGraphicsWrapper().GetGraphics()),
              nullptr);
}

} // namespace SkinRootWidgetTest

namespace SkinRootWidgetTest {

TEST_F(SkinRootWidget, RequestedSizeFollowsTheHostsSizeAtTheZoom)
{
    struct SCase
    {
        const char* pAttributes;
        int width;
        int height;
    };
    // The host's 300 x 150 at zoom 1.5 is 200 x 100 skin units; the attributes replace theirs,
    // and the layout shows the skin at the zoom.
    const SCase cases[] = {
        {R"X(width="100")X", 150, 150},
        {R"X(height="40")X", 300, 60},
        {R"X(width="100" height="40")X", 150, 60},
        // Not a number: as if absent, so the empty skin fits its (empty) content.
        {R"X(width="abc")X", 0, 0},
    };
    ShowInWindow(300, 150);
    for (const SCase& c : cases)
    {
        Widget().UnloadSkin();
        // The load before resized the widget, so the host's size is set again; otherwise a row
        // would start from the previous row's result.
        Widget().SetSize(Vantry::Core::C2DSize(300, 150));
        ASSERT_TRUE(Widget().LoadSkin(Write(RootSkin("", c.pAttributes)).c_str(), 1.5)) << c.pAttributes;
        EXPECT_EQ(Widget().GetSize().GetWidth(), c.width) << c.pAttributes;
        EXPECT_EQ(Widget().GetSize().GetHeight(), c.height) << c.pAttributes;
    }
}

TEST_F(SkinRootWidget, ALoadOverALoadedSkinFailsWithoutFreeingItsObjectsTwice)
{
    const std::string path = Write(RootSkin(kGainModel));
    ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
    // The widget's own objects are already registered: the second load reports them taken.
    EXPECT_FALSE(Widget().LoadSkin(path.c_str(), 1.0));
    // The unload frees the first load's objects. Had the failed load freed them already, this
    // would free them a second time; the load after it shows that the names are free again.
    Widget().UnloadSkin();
    EXPECT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
}

} // namespace SkinRootWidgetTest
