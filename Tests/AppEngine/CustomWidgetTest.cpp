// Custom widgets a host registers under a tag: sizes, mouse sensitivity, input forwarding,
// linking in both passes, native drawing inside the skin's drawing, and disconnection.

#include "SkinRootWidgetTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Support/LightWidgetTree.h"
#include "Support/PictureCompare.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetWrapper.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <CoreGraphics/CoreGraphics.h>

#include <memory>
#include <string>
#include <vector>

namespace CustomWidgetTest {

using namespace SkinRootWidgetTest;
using Vantry::AppEngine::CCustomWidgetWrapper;

// What the widgets of one test did.
struct SCWRecord
{
    // Names of the handler calls in the order they arrived. Enter, move, hover and leave are not
    // noted.
    std::vector<std::string> events;
    int connects = 0;
    int disconnects = 0;
    int deletions = 0;
    bool currentWidgetSeen = false;
    bool logGiven = false;
    // Gets one entry per Connect when the settings name an id to ask for, so its order is the
    // order of the passes.
    std::vector<bool> found;
};

struct SCWSettings
{
    // Negative values have special uses: the tests pass -1 for a drawer without a natural size,
    // and -2 makes the factory return no widget at all.
    int width = 120;
    int height = 40;
    bool drawer = true;
    bool keyboard = false;
    bool mouse = false;
    // The answer of all handlers that note their call and return a result, so a single flag
    // decides whether the wrapper sees an event as used up.
    bool consume = false;
    bool connectFails = false;
    const char* pAsk = nullptr;
};

// One object plays the widget, its drawer and both input handlers. The three getters return this
// object or null according to the settings, so a test can switch a role off without another class.
class CCWWidget : public Vantry::AppEngine::ICustomWidget,
                  public Vantry::AppEngine::ICustomWidgetDrawer,
                  public Vantry::AppEngine::ICustomWidgetKeyboardHandler,
                  public Vantry::AppEngine::ICustomWidgetMouseHandler
{
public:
    // The record is shared by reference, while the settings are copied, so a later Load does not
    // change a widget that already exists.
    CCWWidget(SCWRecord& record, const SCWSettings& settings) : m_Record(record), m_Settings(settings) {}
    ~CCWWidget() override { ++m_Record.deletions; }

    Vantry::Core::IMessageLog* SetMessageLog(Vantry::Core::IMessageLog* pLog) override
    {
        Vantry::Core::IMessageLog* pPrevious = m_pLog;
        m_pLog = pLog;
        return pPrevious;
    }
    bool Connect(Vantry::AppEngine::IAppGuiConnect& connection) override
    {
        ++m_Record.connects;
        // Overwritten on each Connect. After a full load it therefore tells about the link pass,
        // not the pre-parse, which has no log.
        m_Record.logGiven = m_pLog != nullptr;
        // Finding the object is not enough: the flag is set only if it also answers to the
        // current-widget interface. It is not reset by a later Connect.
        if (Vantry::Runtime::IDynamicObject* pCurrent = connection.FindObject("vantryUI.current_widget"))
            m_Record.currentWidgetSeen =
                pCurrent->QueryInterface(Vantry::AppEngine::kCurrentWidgetInterfaceId) != nullptr;
        if (m_Settings.pAsk)
            m_Record.found.push_back(connection.FindObject(m_Settings.pAsk) != nullptr);
        // Kept so that a test can announce changes later as the widget itself would.
        pNotifier = connection.GetGuiNotifier();
        return !m_Settings.connectFails;
    }
    void Disconnect() override { ++m_Record.disconnects; }
    ICustomWidgetDrawer* GetDrawer() override { return m_Settings.drawer ? this : nullptr; }
    ICustomWidgetKeyboardHandler* GetKeyboardHandler() override { return m_Settings.keyboard ? this : nullptr; }
    ICustomWidgetMouseHandler* GetMouseHandler() override { return m_Settings.mouse ? this : nullptr; }

    // Drawer: a blue rectangle inset by 2 points.
    int GetWidth() override { return m_Settings.width; }
    int GetHeight() override { return m_Settings.height; }
    // Stores the size the widget is given apart from the natural size GetWidth reports, so tests
    // can compare the two. Drawing and hit testing use the given one.
    void SetWidth(int width) override { drawnWidth = width; }
    void SetHeight(int height) override { drawnHeight = height; }
    void Draw(CGContextRef context) override
    {
        CGContextSetRGBFillColor(context, 0.0, 0.0, 1.0, 1.0);
        // Leaves a border of 2 on all sides: at 120 by 40 the fill covers 116 by 36, which gives
        // the pixel test an unpainted edge to probe.
        CGContextFillRect(context, CGRectMake(2, 2, drawnWidth - 4, drawnHeight - 4));
    }
    bool IsTransparent() override { return false; }
    // The far edges are exclusive, so at a width of 120 the last x inside is 119.
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < drawnWidth && y < drawnHeight; }

    // Handlers: record, and consume as set.
    bool WantsKey(const Vantry::GUI::IKeyEvent&) override { return true; }
    bool OnKeyDown(const Vantry::GUI::IKeyEvent&) override { return Note("key down"); }
    bool OnKeyUp(const Vantry::GUI::IKeyEvent&) override { return Note("key up"); }
    void OnFocusIn(const Vantry::GUI::IEvent&) override { Note("focus in"); }
    void OnFocusOut(const Vantry::GUI::IEvent&) override { Note("focus out"); }
    bool OnLeftButtonDown(const Vantry::GUI::IMouseEvent&) override { return Note("left down"); }
    bool OnLeftButtonUp(const Vantry::GUI::IMouseEvent&) override { return Note("left up"); }
    bool OnLeftClick(const Vantry::GUI::IMouseEvent&) override { return Note("left click"); }
    bool OnLeftDoubleClick(const Vantry::GUI::IMouseEvent&) override { return Note("left double"); }
    bool OnRightButtonDown(const Vantry::GUI::IMouseEvent&) override { return Note("right down"); }
    bool OnRightButtonUp(const Vantry::GUI::IMouseEvent&) override { return Note("right up"); }
    bool OnRightClick(const Vantry::GUI::IMouseEvent&) override { return Note("right click"); }
    bool OnRightDoubleClick(const Vantry::GUI::IMouseEvent&) override { return Note("right double"); }
    // The pointer handlers from here to leave stay out of the record, so the movement that may
    // come with a click cannot displace "left down" as the first event.
    bool OnMouseEnter(const Vantry::GUI::IMouseEvent&) override { return false; }
    bool OnMouseMove(const Vantry::GUI::IMouseEvent&) override { return false; }
    bool OnMouseHover(const Vantry::GUI::IMouseEvent&) override { return false; }
    bool OnMouseLeave(const Vantry::GUI::IEvent&) override { return false; }
    bool OnMouseDrag(const Vantry::GUI::IMouseEvent&) override { return Note("drag"); }
    bool OnMouseWheel(const Vantry::GUI::IMouseWheelEvent&) override { return Note("wheel"); }

    Vantry::AppEngine::IAppGuiNotifier* pNotifier = nullptr;
    int drawnWidth = 0;
    int drawnHeight = 0;

private:
    bool Note(const char* pEvent)
    {
        m_Record.events.emplace_back(pEvent);
        return m_Settings.consume;
    }

    SCWRecord& m_Record;
    SCWSettings m_Settings;
    Vantry::Core::IMessageLog* m_pLog = nullptr;
};

// Counts what an event provider announces.
template <class A>
class CCWCounter : public Vantry::Core::TIArgCommand<A>
{
public:
    explicit CCWCounter(int& count) : m_Count(count) {}
    void Execute(A) override { ++m_Count; }

private:
    int& m_Count;
};

// Makes widgets with the settings of the moment.
class CCWFactory : public Vantry::AppEngine::ICustomWidgetFactory
{
public:
    CCWFactory(SCWRecord& record, const SCWSettings& settings) : m_Record(record), m_Settings(settings) {}
    Vantry::AppEngine::ICustomWidget* CreateWidget(const Vantry::Containers::IConstNamedAttributes&) const override
    {
        // Stands for a factory that cannot make the widget; the build is then expected to fail.
        if (m_Settings.width == -2)
            return nullptr;
        // Each load makes two widgets, first the temporary one of the pre-parse and then the real
        // one. After a successful load this points to the real one. It does not own the widget,
        // which goes with its wrapper.
        pLast = new CCWWidget(m_Record, m_Settings);
        return pLast;
    }
    mutable CCWWidget* pLast = nullptr;

private:
    SCWRecord& m_Record;
    // A reference to the fixture's settings, so what Load assigns takes effect on the next widget
    // without registering the factory again.
    const SCWSettings& m_Settings;
};

class CustomWidgets : public CRootWidgetFixture
{
protected:
    // Registers the factory under "GAUGE" and loads the body in a window of 300 x 200.
    bool Load(const SCWSettings& wanted, const std::string& body, double zoom = 1.0)
    {
        // Has to come before LoadSkin, because the factory reads these settings through its
        // reference while the skin is being built.
        settings = wanted;
        // The factory is registered and the window shown on the first call only; later calls in
        // the same test reuse both and replace just the skin.
        if (!pFactory)
        {
            pFactory = new CCWFactory(record, settings);
            Widget().GetFactory().RegisterCustomWidgetFactory("GAUGE", pFactory, true);
        }
        if (!window)
            ShowInWindow(300, 200);
        // Takes down the skin of an earlier call first, so the old widget does not linger beside
        // the new one.
        Widget().UnloadSkin();
        return Widget().LoadSkin(Write(RootSkin(body)).c_str(), zoom);
    }

    // The wrappers of the skin's widget tree, in drawing order.
    std::vector<CCustomWidgetWrapper*> Wrappers()
    {
        // The pointers are borrowed from the widget tree and must not be kept across another Load,
        // which replaces that tree.
        std::vector<CCustomWidgetWrapper*> found;
        TestSupport::CollectLightWidgets(*Widget().GetLightWidget(), found);
        return found;
    }

    SCWRecord record;
    SCWSettings settings;
    CCWFactory* pFactory = nullptr;
};

TEST_F(CustomWidgets, SizesComeFromTheDrawerUnlessTheElementGivesThem)
{
    const struct
    {
        int width, height;
        const char* pAttributes;
        // In the second case only the width is given, so the height still comes from the drawer:
        // 120 by 40 becomes 200 by 40.
        int expectedWidth, expectedHeight;
    } cases[] = {
        {120, 40, "", 120, 40},
        {120, 40, R"(width="200")", 200, 40},
        {120, 40, R"(width="30" height="20")", 30, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pAttributes);
        SCWSettings wanted;
        wanted.width = c.width;
        wanted.height = c.height;
        ASSERT_TRUE(Load(wanted, std::string("<GAUGE ") + c.pAttributes + "/>"));
        ASSERT_EQ(Wrappers().size(), 1u);
        EXPECT_EQ(Wrappers()[0]->GetSize(), Vantry::Core::C2DSize(c.expectedWidth, c.expectedHeight));
        // The drawer must be told the final size as well. If only the wrapper were resized, it
        // would go on painting at its old size.
        EXPECT_EQ(pFactory->pLast->drawnWidth, c.expectedWidth);
        EXPECT_EQ(pFactory->pLast->drawnHeight, c.expectedHeight);
    }
}

TEST_F(CustomWidgets, ADrawerWithoutANaturalSizeLeavesItToTheLayout)
{
    SCWSettings wanted;
    // A drawer reports -1 when it has no size of its own. That value must not end up as the size
    // of the wrapper, hence the checks for zero or more.
    wanted.width = -1;
    wanted.height = -1;
    ASSERT_TRUE(Load(wanted, R"(<ROW><CELL width="70" height="30"><GAUGE/></CELL></ROW>)"));
    ASSERT_EQ(Wrappers().size(), 1u);
    const Vantry::Core::C2DSize size = Wrappers()[0]->GetSize();
    EXPECT_GE(size.GetWidth(), 0);
    EXPECT_GE(size.GetHeight(), 0);
}

TEST_F(CustomWidgets, MouseSensitivityFollowsTheHandlerUnlessTheElementSays)
{
    const struct
    {
        // The attribute wins in both directions: it makes a widget without a handler sensitive and
        // one with a handler insensitive. Left out, the presence of the handler decides.
        bool handler;
        const char* pAttribute;
        bool sensitive;
    } cases[] = {
        {false, "", false},
        {false, R"(mouse_sensitive="true")", true},
        {true, "", true},
        {true, R"(mouse_sensitive="false")", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.handler) + c.pAttribute);
        SCWSettings wanted;
        wanted.mouse = c.handler;
        ASSERT_TRUE(Load(wanted, std::string("<GAUGE ") + c.pAttribute + "/>"));
        ASSERT_EQ(Wrappers().size(), 1u);
        EXPECT_EQ(Wrappers()[0]->IsMouseSensitive(), c.sensitive);
    }
}

TEST_F(CustomWidgets, MouseEventsStopAtTheHandlerOnlyWhenConsumed)
{
    for (const bool consume : {false, true})
    {
        SCOPED_TRACE(consume);
        // Assigned in place rather than replaced, since the factory and its widgets hold
        // references to this very object.
        record = SCWRecord();
        SCWSettings wanted;
        wanted.mouse = true;
        wanted.consume = consume;
        ASSERT_TRUE(Load(wanted, "<GAUGE/>"));
        ASSERT_EQ(Wrappers().size(), 1u);
        int ownClicks = 0;
        Vantry::Core::TIArgCommand<const Vantry::GUI::IMouseEvent&>* pCount =
            new CCWCounter<const Vantry::GUI::IMouseEvent&>(ownClicks);
        // Listens on the wrapper's own event, which comes after the handler. It stays silent when
        // the handler has consumed the click.
        Wrappers()[0]->GetMouseButtonEvent().AddListener(pCount);
        // The y coordinate counts from the bottom, so 180 in a window 200 high is 20 below the
        // top, which lies inside the 120 by 40 gauge.
        EventTest::Click(AppKitTest::Msg<id>(window, "contentView"), CGPointMake(20, 180));
        Wrappers()[0]->GetMouseButtonEvent().RemoveListener(pCount, true);
        EXPECT_FALSE(record.events.empty());
        EXPECT_EQ(record.events.front(), "left down");
        if (consume)
            EXPECT_EQ(ownClicks, 0);
        else
            EXPECT_GT(ownClicks, 0);
    }
}

TEST_F(CustomWidgets, LinkingSeesTheCurrentWidgetAndThePreParseRecordsTheIds)
{
    SCWSettings wanted;
    wanted.pAsk = "gain";
    ASSERT_TRUE(Load(wanted, std::string(kGainModel) + "<GAUGE/>"));
    // Pre-parse (nothing found, no log), then the link pass (found, with the factory's log).
    EXPECT_EQ(record.connects, 2);
    // Both passes ask for the same id. The first gets null but enters "gain" among the referenced
    // ids, and the second finds the object.
    EXPECT_EQ(record.found, (std::vector<bool>{false, true}));
    EXPECT_TRUE(record.logGiven);
    EXPECT_TRUE(record.currentWidgetSeen);
    // The current widget can be looked up only while a widget is being linked; after the load the
    // id is gone from the model again.
    EXPECT_EQ(Model().GetObjects().FindObject("vantryUI.current_widget"), nullptr);
    EXPECT_TRUE(Model().GetReferencedIds().Contains("gain"));
    // The throw-away widget of the pre-parse pass was disconnected and deleted.
    EXPECT_EQ(record.disconnects, 1);
    EXPECT_EQ(record.deletions, 1);

    // Closing the model disconnects the widget once; the widget goes with its wrapper.
    pWidget.reset();
    EXPECT_EQ(record.disconnects, 2);
    EXPECT_EQ(record.deletions, 2);
}

TEST_F(CustomWidgets, AFailedConnectionOrNoWidgetFailsTheBuild)
{
    SCWSettings failing;
    // First a widget that is made but whose Connect returns false, then a factory that makes none.
    // Both must reach the caller as a failed load.
    failing.connectFails = true;
    EXPECT_FALSE(Load(failing, "<GAUGE/>"));
    SCWSettings none;
    none.width = -2;
    EXPECT_FALSE(Load(none, "<GAUGE/>"));
}

TEST_F(CustomWidgets, NotificationsRedrawAndResizeTheWrapper)
{
    SCWSettings wanted;
    ASSERT_TRUE(Load(wanted, "<GAUGE/>"));
    // Set by the widget's Connect, so a null here would mean that the link pass gave it no
    // notifier.
    ASSERT_NE(pFactory->pLast->pNotifier, nullptr);
    CCustomWidgetWrapper& wrapper = *Wrappers()[0];
    int redraws = 0;
    Vantry::Core::TIArgCommand<const Vantry::Core::C2DRectangle&>* pCount =
        new CCWCounter<const Vantry::Core::C2DRectangle&>(redraws);
    wrapper.GetRedrawEvent().AddListener(pCount);
    pFactory->pLast->pNotifier->InvalidateRect(1, 2, 3, 4);
    // Removed before the size update below, so a redraw caused by that cannot add to the count.
    wrapper.GetRedrawEvent().RemoveListener(pCount, true);
    EXPECT_EQ(redraws, 1);
    // The drawer's natural size has not changed, so updating must leave the wrapper at 120 by 40.
    pFactory->pLast->pNotifier->UpdateSize();
    EXPECT_EQ(wrapper.GetSize(), Vantry::Core::C2DSize(120, 40));
}

TEST_F(CustomWidgets, TheDrawerPaintsInsideTheSkinAtBothZooms)
{
    for (const double zoom : {1.0, 2.0})
    {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(Load(SCWSettings(), R"(<ROW><CELL width="10"/><GAUGE/></ROW>)", zoom));
        RunUntilIdle();
        AppKitTest::Msg(window, "display");
        cairo_surface_t* picture = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
        ASSERT_NE(picture, nullptr);
        // Cairo requires pending drawing to be flushed before the pixel data is read directly.
        cairo_surface_flush(picture);
        // The window is 300 points wide, so a picture of 600 pixels gives 2 pixels per point, and
        // the coordinates below can stay in points.
        const int scale = cairo_image_surface_get_width(picture) / 300;
        auto pixel = [&](double x, double y) {
            const unsigned char* p = cairo_image_surface_get_data(picture) +
                                     static_cast<int>(y * scale) * cairo_image_surface_get_stride(picture) +
                                     static_cast<int>(x * scale) * 4;
            // On a little-endian machine cairo stores a 32-bit pixel as blue, green, red, alpha;
            // reading bytes 2, 1, 0 gives red, green, blue.
            return std::vector<int>{p[2], p[1], p[0]};
        };
        // The rectangle sits after the 10-point cell, inset by 2 points, at the skin's zoom.
        EXPECT_EQ(pixel(10 * zoom + 20, 20 * zoom), (std::vector<int>{0, 0, 255}));
        // Falls in the border: x is 10.5 at zoom 1 and 21.5 at zoom 2, left of the fill that
        // starts at 12 and 24, and y 1 is above it at both zooms.
        EXPECT_NE(pixel(10 * zoom + 1 * zoom - 0.5, 1), (std::vector<int>{0, 0, 255}));
        cairo_surface_destroy(picture);
    }
}

TEST_F(CustomWidgets, KeysGoToTheHandlerFirstAndCharactersAlwaysOn)
{
    for (const bool consume : {false, true})
    {
        SCOPED_TRACE(consume);
        record = SCWRecord();
        SCWSettings wanted;
        wanted.keyboard = true;
        wanted.consume = consume;
        ASSERT_TRUE(Load(wanted, "<GAUGE/>"));
        CCustomWidgetWrapper& wrapper = *Wrappers()[0];
        // The window has to be the key window before the focus is set, so that the typed key is
        // routed to the wrapper.
        AppKitTest::Msg(window, "makeKeyAndOrderFront:", nil);
        wrapper.SetFocusable(true);
        // Giving the wrapper the focus reaches the handler straight away, which is why "focus in"
        // is expected before any key is sent.
        wrapper.SetFocus(true);
        EXPECT_EQ(record.events, std::vector<std::string>{"focus in"});
        int ownDowns = 0;
        Vantry::Core::TIArgCommand<const Vantry::GUI::IKeyEvent&>* pCount =
            new CCWCounter<const Vantry::GUI::IKeyEvent&>(ownDowns);
        wrapper.GetKeyDownEvent(nullptr).AddListener(pCount);
        EventTest::Key("a", 0);
        wrapper.GetKeyDownEvent(nullptr).RemoveListener(pCount, true);
        // The handler gets both halves of the key stroke whether it consumes them or not. What
        // changes is the wrapper's own key-down event, announced once if the handler declined and
        // not at all otherwise.
        EXPECT_EQ(record.events, (std::vector<std::string>{"focus in", "key down", "key up"}));
        EXPECT_EQ(ownDowns, consume ? 0 : 1);
    }
}

} // namespace CustomWidgetTest
