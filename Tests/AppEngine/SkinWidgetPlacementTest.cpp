// The layout cells of skin widgets with their published visibility, and where native widgets
// and their nested elements open.

#include "SkinWidgetTestSupport.h"

#include "Vantry/AppEngine/CWidgetOpenList.h"
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <memory>
#include <string>

namespace {

using SkinUIHandlerTest::CHandlerTestOpened;
using SkinWidgetTest::Texts;
using TestSupport::Attributes;
using Vantry::AppEngine::CWidgetOpenList;
using Vantry::Core::C2DSize;
using SWLWindowContext = Vantry::AppEngine::CSkinUIElementsHandler::SWindowContext;

// A window that is never reached: the open commands only hold it.
Vantry::GUI::IWindow* SWLFakeWindow()
{
    // The storage is static, so the address is the same on each call and stays valid for commands
    // that outlive a test's locals. No window object is ever built in it, so the pointer may be
    // compared and stored but not used.
    alignas(16) static char storage[16];
    return reinterpret_cast<Vantry::GUI::IWindow*>(storage);
}

// The tests call the placement functions directly instead of going through InsertWidget, so they
// have to pop each context and each layout cell entry themselves.
class SkinWidgetPlacement : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // The light widget gets a size of its own that differs from the 40 by 30 passed to the cells.
    // A requested size then shows which of the two was used.
    SkinWidgetPlacement() { light.GetGraphics().SetSize(C2DSize(10, 10)); }

    // The result is null when the cell's publication fails. The caller pops the layout cell entry
    // in either case.
    Vantry::GUI::CLightWidgetLayoutCell* LightCell(const Vantry::Containers::IConstNamedAttributes& attributes,
                                                   bool fitWidth = false, bool fitHeight = false,
                                                   bool applySize = true)
    {
        return Vantry::AppEngine::CreateLightWidgetLayoutCell(Handler(), light, attributes, C2DSize(40, 30), fitWidth,
                                                              fitHeight, applySize);
    }
    // The cast to a reference throws if the skin data's list is of another type, so a wrong type
    // ends the test at once instead of giving a null pointer.
    CWidgetOpenList& SkinList() { return dynamic_cast<CWidgetOpenList&>(skinData.GetWidgetOpenList()); }
};

} // namespace

TEST_F(SkinWidgetPlacement, CellsTakeTheElementsLayoutSettings)
{
    // Unknown or unreadable values fall back to the defaults without failing: "Row" gives a
    // vertical layout and a spacing of "wide" gives 0. "margin" sets both directions and the
    // single ones override it, so "margin" 4 with "v_margin" 0 gives 4 and 0.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        Vantry::Layout::ELayoutType type;
        int hMargin;
        int vMargin;
        int spacing;
        bool followResize;
    } cases[] = {
        {{}, Vantry::Layout::kLayoutVertical, 0, 0, 0, false},
        {{{"layout_type", "row"}, {"spacing", "3"}}, Vantry::Layout::kLayoutHorizontal, 0, 0, 3, false},
        {{{"layout_type", "Row"}}, Vantry::Layout::kLayoutVertical, 0, 0, 0, false},
        {{{"layout_type", "layer_stack"}}, Vantry::Layout::kLayoutStack, 0, 0, 0, false},
        {{{"margin", "4"}, {"v_margin", "0"}}, Vantry::Layout::kLayoutVertical, 4, 0, 0, false},
        {{{"margin", "x"}, {"h_margin", "2"}, {"spacing", "wide"}}, Vantry::Layout::kLayoutVertical, 2, 0, 0, false},
        {{{"enable_resize", "1"}}, Vantry::Layout::kLayoutVertical, 0, 0, 0, true},
        {{{"enable_resize", "yes"}}, Vantry::Layout::kLayoutVertical, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        Vantry::Containers::CNamedAttributes attributes;
        // Collects the row's attributes as text, so that a failed comparison says which input it
        // belongs to.
        std::string what;
        for (const auto& [pName, pValue] : c.attributes)
        {
            attributes.SetValue(pName, pValue);
            what += std::string(pName) + "=" + pValue + " ";
        }
        Vantry::GUI::CLightWidgetLayoutCell* pCell = LightCell(attributes);
        ASSERT_NE(pCell, nullptr) << what;
        EXPECT_EQ(pCell->GetLayoutType(), c.type) << what;
        EXPECT_EQ(pCell->GetHMargin(), c.hMargin) << what;
        EXPECT_EQ(pCell->GetVMargin(), c.vMargin) << what;
        EXPECT_EQ(pCell->GetSpacing(), c.spacing) << what;
        EXPECT_EQ(pCell->GetFollowResize(), c.followResize) << what;
        // The cell is the current layout cell, for the elements nested in the widget.
        EXPECT_EQ(Handler().GetCurrentLayoutCell(), pCell) << what;
        // Without this pop the next row's cell would be created while this one is still the
        // current layout cell.
        Handler().PopLayoutCellEntry();
    }
}

TEST_F(SkinWidgetPlacement, TheExplicitSizeAppliesUnlessTheCellFitsBothWays)
{
    // Fitting in one direction still requests the full 40 by 30. When both directions fit, or when
    // the size is not to be applied, the request is the widget's own 10 by 10.
    const struct
    {
        bool fitWidth;
        bool fitHeight;
        bool applySize;
        C2DSize requested;
    } cases[] = {
        {false, false, true, C2DSize(40, 30)},
        {true, false, true, C2DSize(40, 30)},
        {true, true, true, C2DSize(10, 10)},
        {false, false, false, C2DSize(10, 10)},
    };
    for (const auto& c : cases)
    {
        Vantry::GUI::CLightWidgetLayoutCell* pCell = LightCell(Attributes({}), c.fitWidth, c.fitHeight, c.applySize);
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(pCell->GetFitWidth(), c.fitWidth);
        EXPECT_EQ(pCell->GetFitHeight(), c.fitHeight);
        EXPECT_EQ(pCell->GetRequestedSize(), c.requested) << c.fitWidth << c.fitHeight << c.applySize;
        Handler().PopLayoutCellEntry();
    }
}

TEST_F(SkinWidgetPlacement, TheCellsVisibilityIsPublishedWhenReferencedAndShowsTheWidget)
{
    // The first element is hidden but nobody refers to its visibility. Its cell is created as
    // usual and nothing is published.
    const auto hidden = Attributes({{"id", "w"}, {"visible", "0"}});
    ASSERT_TRUE(Vantry::AppEngine::ExposeWidgetProperties(Handler(), light, hidden, nullptr));
    ASSERT_NE(LightCell(hidden), nullptr);
    EXPECT_EQ(Find("w.visible"), nullptr);
    Handler().PopLayoutCellEntry();

    Reference("v.visible");
    const auto attributes = Attributes({{"id", "v"}, {"visible", "0"}, {"visible.name", "Shown"}});
    // The properties are applied before the cell is created, so the widget is already hidden when
    // the cell takes over its visibility.
    ASSERT_TRUE(Vantry::AppEngine::ExposeWidgetProperties(Handler(), light, attributes, nullptr));
    EXPECT_FALSE(light.IsVisible());
    Vantry::GUI::CLightWidgetLayoutCell* pCell = LightCell(attributes);
    ASSERT_NE(pCell, nullptr);
    EXPECT_FALSE(pCell->IsWidgetVisible());
    auto* pVisible = FindAs<Vantry::DataModel::Objects::ICaptureParam>("v.visible");
    ASSERT_NE(pVisible, nullptr);
    EXPECT_STREQ(pVisible->GetInfo().GetName(), "Shown");
    // The default comes from the element's "visible" attribute, here "0", and not from a fixed
    // value. The name shown comes from "visible.name".
    EXPECT_EQ(pVisible->GetInfo().GetDefault(), 0.0);
    EXPECT_STREQ(pVisible->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "Show");
    EXPECT_STREQ(pVisible->GetInfo().GetValueToText()->ValueToText(0.0).GetString(), "Hide");
    // Setting the published value changes the cell and the widget together, which keeps the layout
    // and the display in step.
    pVisible->SetValue(1.0);
    EXPECT_TRUE(pCell->IsWidgetVisible());
    EXPECT_TRUE(light.IsVisible());
    EXPECT_EQ(pVisible->GetValue(), 1.0);
    Handler().PopLayoutCellEntry();

    // A second cell under the same id fails its publication: no cell is answered.
    EXPECT_EQ(LightCell(attributes), nullptr);
    // The entry is popped after the failed call as well, just as after a successful one.
    Handler().PopLayoutCellEntry();
}

TEST_F(SkinWidgetPlacement, AnOpenCommandTargetsTheInnermostParentOnTheInnermostList)
{
    Vantry::GUI::IWindow* pWindow = SWLFakeWindow();
    // All levels that exist are filled in, so each row shows which one takes precedence: the light
    // container before the native parent, and that before the window. With no parent at all
    // nothing is queued.
    const struct
    {
        SWLWindowContext context;
        const char* kind;
        const void* pOwner;
    } parents[] = {
        {{pWindow, &native, &light, 0}, "light", &light},
        {{pWindow, &native, nullptr, 0}, "widget", &native},
        {{pWindow, nullptr, nullptr, 0}, "window", pWindow},
        {{}, nullptr, nullptr},
    };
    // The three cases are ordered from the outermost list to the innermost: the skin data's list,
    // the list given in the handler's state, and a list pushed on top.
    enum
    {
        kSkinList,
        kDefaultList,
        kOwnList
    };
    for (const auto& p : parents)
    {
        for (const int list : {kSkinList, kDefaultList, kOwnList})
        {
            SCOPED_TRACE(std::string(p.kind ? p.kind : "none") + " list " + std::to_string(list));
            CWidgetOpenList ownList;
            CWidgetOpenList defaultList;
            SkinUIHandlerTest::CHandlerState state;
            // The list in the state is set for its own case and is null otherwise, so the command
            // then has to find its way to another list.
            state.pParentOpenList = list == kDefaultList ? &defaultList : nullptr;
            Handler().SetState(state);
            Handler().PushWidgetContext(p.context, {nullptr, nullptr, nullptr, 5});
            if (list == kOwnList)
                Handler().PushOpenList(&ownList);
            CHandlerTestOpened opened;
            Vantry::AppEngine::QueueOpenWidget(Handler(), opened);
            CWidgetOpenList& target = list == kOwnList ? ownList : list == kDefaultList ? defaultList : SkinList();
            EXPECT_EQ(target.GetCount(), p.kind ? 1 : 0);
            // The sum over all three lists shows that the command was queued once and not in a
            // second list as well.
            EXPECT_EQ(ownList.GetCount() + defaultList.GetCount() + SkinList().GetCount(), p.kind ? 1 : 0);
            // Running the list tells which kind of parent was chosen and which object was passed
            // as the owner. An empty list does nothing, which covers the row without a parent.
            target.Execute();
            EXPECT_EQ(opened.opened, p.kind ? Texts{p.kind} : Texts{});
            EXPECT_EQ(opened.pOwner, p.pOwner);
            // The skin data's list outlives this pass while the opened object does not, so the
            // command is removed before the object goes.
            target.Clear();
            Handler().Reset();
            // A reset of the handler does not remove a pushed open list. It is popped separately,
            // before the local list is destroyed.
            if (list == kOwnList)
                Handler().PopOpenList();
        }
    }
    Handler().SetState(SkinUIHandlerTest::CHandlerState());

    CHandlerTestOpened suppressed;
    // A window is pushed under this root, so the empty list must come from the flag and not from a
    // missing parent.
    Handler().BeginModelRoot(Attributes({}), true);
    Handler().PushWidgetContext({pWindow, nullptr, nullptr, 0}, {});
    Vantry::AppEngine::QueueOpenWidget(Handler(), suppressed);
    EXPECT_EQ(SkinList().GetCount(), 0) << "no-widget flag";
}

TEST_F(SkinWidgetPlacement, APlacedNativeWidgetOpensInItsParentAndBecomesTheParentOfTheNextElement)
{
    Vantry::GUI::IWindow* pWindow = SWLFakeWindow();
    auto* pOuter = new SkinWidgetTest::CRecordingNativeWidget;
    // The layout context names both a native and a light predecessor and carries a 7. After the
    // placement the predecessors must be gone and the 7 must be kept.
    Handler().PushWidgetContext({pWindow, nullptr, nullptr, 0}, {nullptr, &native, &light, 7});
    ASSERT_TRUE(Vantry::AppEngine::PlaceNativeWidget(Handler(), *pOuter, Attributes({}), C2DSize(20, 20), false,
                                                     false, true, true));
    const SWLWindowContext context = Handler().GetCurrentWindowContext();
    // The placed widget replaces the native parent, the window stays the same, and there is no
    // light container until something provides one.
    EXPECT_EQ(context, (SWLWindowContext{pWindow, pOuter, nullptr, 0}));
    const auto layout = Handler().GetCurrentLayoutContext();
    EXPECT_EQ(layout.pLastNative, nullptr);
    EXPECT_EQ(layout.pLastLight, nullptr);
    EXPECT_EQ(layout.flag, 7);

    // A child element is opened in the placed widget.
    CHandlerTestOpened child;
    Vantry::AppEngine::QueueOpenWidget(Handler(), child);
    // One command is for the placed widget itself and one for its child. Neither is run, because
    // the window is not real.
    ASSERT_EQ(SkinList().GetCount(), 2);

    // An adapter hosts its light widget; "opengl" sets the flag, otherwise the current one stays.
    for (const char* pOpenGL : {"1", "0"})
    {
        Vantry::GUI::LightWidgets::CGraphicsLightWidget shown(nullptr, true);
        SkinWidgetTest::CRecordingNativeWidget adapter;
        Handler().PushWidgetContext({pWindow, nullptr, nullptr, 1}, {});
        ASSERT_TRUE(Vantry::AppEngine::PlaceWidgetAdapter(Handler(), adapter, shown, Attributes({{"opengl", pOpenGL}}),
                                                          C2DSize(5, 5), true, true, false));
        EXPECT_EQ(Handler().GetCurrentWindowContext(), (SWLWindowContext{pWindow, &adapter, &shown, 1})) << pOpenGL;
        // The first pop removes the adapter's context and the second the one pushed by the test.
        // The adapter's layout cell entry lies on its own stack and needs its own pop.
        Handler().PopWidgetContext();
        Handler().PopWidgetContext();
        Handler().PopLayoutCellEntry();
    }
    {
        Vantry::GUI::LightWidgets::CGraphicsLightWidget shown(nullptr, true);
        SkinWidgetTest::CRecordingNativeWidget adapter;
        // Here the flag starts at 0, so the 1 read back can come from nothing but the attribute.
        Handler().PushWidgetContext({pWindow, nullptr, nullptr, 0}, {});
        ASSERT_TRUE(Vantry::AppEngine::PlaceWidgetAdapter(Handler(), adapter, shown, Attributes({{"opengl", "true"}}),
                                                          C2DSize(5, 5), true, true, false));
        EXPECT_EQ(Handler().GetCurrentWindowContext().openGL, 1);
        Handler().PopWidgetContext();
        Handler().PopWidgetContext();
        Handler().PopLayoutCellEntry();
    }
    // The queued commands are dropped without being run, since running them would reach the window
    // that does not exist.
    SkinList().Clear();
}
