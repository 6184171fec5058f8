// The skin UI element handler's state: switching and capturing states, reset, text and font
// attributes, widget contexts, the per-element push records, and the rounding of skin values.

#include "SkinUIHandlerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CTableLayoutCell.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using SkinUIHandlerTest::CHandlerFixture;
using SkinUIHandlerTest::CHandlerState;
using SkinUIHandlerTest::Texts;
using Vantry::AppEngine::CSkinUIElementsHandler;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Layout::CGroupLayoutCell;
using Vantry::Layout::CLayoutOptions;
using Vantry::Layout::CTableLayoutCell;
using HandlerStateSizes = std::array<int, 10>;

// Drives the skin UI element handler through its fixture and checks what it holds after each call.
// Most cases install a base state with SetState, push onto the handler's stacks through
// attributes, contexts or parsed elements, then read the tops back and compare them with literal
// values. Entries left on the stacks and the base state carry over between steps, so the loops pop
// or call Reset after a case before the next one begins. The last test needs no handler and checks
// the rounding function alone.
class SkinUIHandlerState : public CHandlerFixture
{
protected:
    // The define is held as text, so callers compare it as a string and the number formatting is
    // part of what they check.
    const char* Define() const { return parser.GetDefines().GetValue("PIXEL_SCALE_FACTOR"); }
};

// Distinct addresses standing for GUI objects the handler only stores and compares.
template <class T>
T* HandlerStateFake(int index)
{
    // Being static inside a template, this array exists once per T, so the same index gives
    // different addresses for different types. The index must stay within 0 to 15, and the
    // pointers may only be stored and compared, since no object lives there.
    alignas(16) static char storage[16][16];
    return reinterpret_cast<T*>(storage[index]);
}

} // namespace

// State

TEST_F(SkinUIHandlerState, ANewStateHasTheDefaults)
{
    const CHandlerState state;
    EXPECT_EQ(state.font.GetDescription().GetWeight(), 400);
    EXPECT_FALSE(state.font.GetDescription().IsUnderline());
    EXPECT_STREQ(state.font.GetDescription().GetFace(), Vantry::Graphics::GetDefaultFontDescription().GetFace());
    EXPECT_EQ(state.fontSizeMode, 0);
    EXPECT_EQ(state.textColor, 0u);
    EXPECT_EQ(state.escapement, 0.0);
    EXPECT_TRUE(state.lightWidgetsAllowed);
    EXPECT_EQ(state.pRootContainer, nullptr);
    EXPECT_EQ(state.pParentOpenList, nullptr);
    CSkinUIElementsHandler::CHandlerStates states;
    // Growing the array from one element to three must carry the first state over intact, font
    // object included; size 17 and mode 1 are values a default state does not have.
    states.SetSize(1, false);
    states[0] = StateWithFont(17, 1);
    states.SetSize(3, false);
    EXPECT_EQ(states[0].font.GetDescription().GetSize(), 17);
    EXPECT_EQ(states[0].fontSizeMode, 1);
}

TEST_F(SkinUIHandlerState, SetStateRestoresThePlaceAndGetStateReadsItBack)
{
    CGroupLayoutCell root(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    auto* pFirst = new CGroupLayoutCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    auto* pSecond = new CGroupLayoutCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    root.AddCell(pFirst, CLayoutOptions(), 1);
    root.AddCell(pSecond, CLayoutOptions(), 1);
    CTableLayoutCell table(0, 0, 0, 0, 0, 0);
    Vantry::Layout::ITableLayoutRow* pRow1 = table.AddRow({});
    // With a second row present, the first row is not the last one, so the row insertion point
    // expected below cannot be mistaken for the end of the table.
    table.AddRow({});

    // Each field gets a value that differs from its default, so a field that SetState or GetState
    // skipped would show up in the checks below.
    CHandlerState state = StateWithFont(33, 0);
    state.pRootContainer = &root;
    state.pInsertionPoint = pFirst;
    state.pTable = &table;
    state.pCurrentRow = pRow1;
    state.layoutContext.flag = 7;
    state.textColor = 0x123456;
    state.lightWidgetsAllowed = false;
    Handler().SetState(state);

    // SetState writes through to the layout objects: the root cell and the table take over the
    // saved insertion points, rather than the handler merely remembering them.
    EXPECT_EQ(root.GetInsertionPoint(), pFirst);
    EXPECT_EQ(table.GetRowInsertionPoint(), pRow1);
    EXPECT_EQ(Handler().GetCurrentLayoutContext().flag, 7);
    // Slot 4 counts layout contexts. SetState leaves one there as the base entry, while the root
    // container, font and colour are kept as fallbacks for when their stacks are empty.
    EXPECT_EQ(Handler().GetStackSizes()[4], 1);
    EXPECT_EQ(TopFontSize(), 33);
    EXPECT_EQ(Handler().GetCurrentTextColor(), 0x123456u);

    // Moving the insertion point behind the handler's back shows that GetState asks the root cell
    // for its present position and does not return the one given to SetState.
    root.SetInsertionPoint(pSecond);
    // This puts a text state above the base one, so GetState and CaptureHandlerState must now
    // differ: the first reports the base font 33 and colour 0x123456, the second the current 20
    // and 0xFF0000.
    Handler().ApplyTextAttributes(TestSupport::Attributes({{"font_size", "20"}, {"text_color", "#0000FF"}}), false);
    const CHandlerState read = Handler().GetState();
    EXPECT_EQ(read.pRootContainer, &root);
    EXPECT_EQ(read.pInsertionPoint, pSecond);
    EXPECT_EQ(read.pCurrentRow, pRow1);
    EXPECT_EQ(read.layoutContext.flag, 7);
    EXPECT_EQ(read.font.GetDescription().GetSize(), 33) << "the default font, not the top of the stack";
    EXPECT_EQ(read.textColor, 0x123456u);
    EXPECT_FALSE(read.lightWidgetsAllowed);

    const CHandlerState captured = Vantry::AppEngine::CaptureHandlerState(Handler());
    EXPECT_EQ(captured.font.GetDescription().GetSize(), 20);
    // The attribute is written red, green, blue, but the stored colour has red in the low byte, so
    // #0000FF becomes 0xFF0000.
    EXPECT_EQ(captured.textColor, 0xFF0000u);
    EXPECT_EQ(captured.pRootContainer, &root);
    EXPECT_EQ(captured.pInsertionPoint, pSecond);
    EXPECT_EQ(captured.pTable, &table);
    // The capture falls back to the open list owned by the skin data, so a parent list is present
    // even when none was pushed.
    EXPECT_EQ(captured.pParentOpenList, &skinData.GetWidgetOpenList()) << "no open list on the stacks";
}

TEST_F(SkinUIHandlerState, CaptureTakesTheTopsOfTheStacks)
{
    CGroupLayoutCell cell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    CTableLayoutCell table(0, 0, 0, 0, 0, 0);
    Vantry::AppEngine::CWidgetOpenList list;
    // The trailing numbers 1 here and 3 in the layout context make both differ from a default
    // context, so a capture that returned empty ones would fail.
    CSkinUIElementsHandler::SWindowContext window{HandlerStateFake<Vantry::GUI::IWindow>(0), nullptr, nullptr, 1};
    CSkinUIElementsHandler::SLayoutContext layout{nullptr, nullptr, nullptr, 3};
    auto* p3D = HandlerStateFake<Vantry::DataModel::GUIWidgets::I3DObject>(1);
    // SetState is not called in this test, so whatever the capture finds must come from the pushes
    // below and not from a base state.
    Handler().PushLayoutCellEntry(&cell);
    Handler().PushTable(&table);
    Handler().PushWidgetContext(window, layout);
    Handler().Push3DObject(p3D);
    Handler().PushOpenList(&list);
    // The last ended 3D object is set directly rather than pushed, and the capture must pick it up
    // as well.
    Handler().SetLastEnded3DObject(p3D);
    Handler().ApplyTextAttributes(TestSupport::Attributes({{"font_escapement", "45"}}), false);

    const CHandlerState state = Vantry::AppEngine::CaptureHandlerState(Handler());
    EXPECT_EQ(state.pRootContainer, &cell);
    EXPECT_EQ(state.pTable, &table);
    EXPECT_EQ(state.windowContext, window);
    EXPECT_EQ(state.layoutContext, layout);
    EXPECT_EQ(state.p3DView, p3D);
    EXPECT_EQ(state.pLastEnded3DObject, p3D);
    EXPECT_EQ(state.pParentOpenList, &list);
    EXPECT_EQ(state.escapement, 45.0);
}

TEST_F(SkinUIHandlerState, ResetKeepsThe3DAndOpenListStacksTheRootCellsAndTheState)
{
    CGroupLayoutCell root(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    CHandlerState state;
    state.pRootContainer = &root;
    Handler().SetState(state);
    Handler().PushLayoutCellEntry(&root);
    // Null pointers are pushed on purpose: an entry counts by its presence on the stack, not by
    // what it points to, as the two surviving entries show below.
    Handler().PushTable(nullptr);
    Handler().Push3DObject(nullptr);
    Handler().PushWidgetContext({}, {});
    Handler().ApplyTextAttributes(TestSupport::Attributes({}), false);
    Handler().PushMenuItem(nullptr);
    Handler().PushOpenList(nullptr);
    Handler().AddRootLayoutCell(&root);
    bool ran = false;
    bool deleted = false;
    // The two flags tell apart a command that was run from one that was only destroyed; the test
    // expects the second.
    Handler().AddPostOpenCommand(new SkinUIHandlerTest::CHandlerTestReturnCommand([&ran] {
        ran = true;
        return true;
    }, &deleted));

    Vantry::DataModel::Controls::CParamControl control;
    // No parameter called missing is set up here, so this connection serves as a trap: if Reset
    // left it queued, building the model below would be expected to fail or log an error.
    Handler().QueueConnectCommand("param_id", control, TestSupport::Attributes({{"param_id", "missing"}}));

    Handler().Reset();
    EXPECT_TRUE(Handler().GetModelFactory().BuildModel()) << "the model factory was cleaned";
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kError).empty());
    skinData.Close();
    // Slots 2 and 9 are the 3D object and open list stacks, the two that outlive Reset. Slot 4 is
    // zero too, so the base layout context is gone and SetState has to be called again to get one.
    EXPECT_EQ(Handler().GetStackSizes(), (HandlerStateSizes{0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(ran);
    EXPECT_EQ(Handler().GetRootLayoutCells().size(), 1u);
    // The state given to SetState is still there although the stacks above it were emptied.
    EXPECT_EQ(Handler().GetState().pRootContainer, &root);
}

// Text attributes

TEST_F(SkinUIHandlerState, TextAttributesScaleTheFontAndSetThePixelScaleFactor)
{
    const int defaultSize = Vantry::Graphics::GetDefaultFontDescription().GetSize();
    struct
    {
        const char* scaling;
        double containerScale; // 0: no cell
        double pixelScale;
        bool resetFont;
        int inherited;
        const char* define;
        int size;
    } cases[] = {
        {"2", 1.5, 1.0, false, 10, "3", 20},
        {"1.5", 0, 1.0, false, 5, "1.5", 8},
        {"0.1", 0, 1.0, false, 10, "0.10000000000000000555", 1},
        {nullptr, 0, 2.5, false, 10, "2.5", 10},
        {"2", 0, 1.0, true, 10, "2", defaultSize * 4},
        {"bad formula (", 0, 1.0, false, 10, "1", 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scaling ? c.scaling : "(none)");
        // Set for each case, so the 2.5 of one row does not carry over into the next.
        skinData.SetPixelScale(c.pixelScale);
        CGroupLayoutCell cell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
        cell.SetScaling(c.containerScale);
        CHandlerState state = StateWithFont(c.inherited, 0);
        state.pRootContainer = c.containerScale > 0 ? &cell : nullptr;
        Handler().SetState(state);
        Vantry::Containers::CNamedAttributes attributes;
        if (c.scaling)
            attributes.SetValue("scaling", c.scaling);
        Handler().ApplyTextAttributes(attributes, c.resetFont);
        EXPECT_STREQ(Define(), c.define);
        EXPECT_EQ(TopFontSize(), c.size);
        Handler().Reset();
    }
    // One error over all six cases: the row with no scaling attribute must not log anything.
    EXPECT_EQ(Messages(Vantry::Core::IMessageLog::kError).size(), 1u) << "the bad formula";
}

TEST_F(SkinUIHandlerState, TextColourAndEscapementFallBackToTheCurrentOnes)
{
    CHandlerState state;
    state.textColor = 0x0A0B0C;
    state.escapement = 30;
    Handler().SetState(state);
    struct
    {
        const char* color;
        const char* escapement;
        std::uint32_t expectedColor;
        double expectedEscapement;
    } cases[] = {
        {"#112233", "90", 0x332211, 90},
        {"#FF112233", "-12.5", 0x332211, -12.5},
        {"112233", "abc", 0x0A0B0C, 30},
    };
    for (const auto& c : cases)
    {
        Handler().ApplyTextAttributes(TestSupport::Attributes({{"text_color", c.color}, {"font_escapement", c.escapement}}),
                                      false);
        EXPECT_EQ(Handler().GetCurrentTextColor(), c.expectedColor) << c.color;
        EXPECT_EQ(Handler().GetCurrentEscapement(), c.expectedEscapement) << c.escapement;
        // Without this pop the third case would fall back to the second case's colour and -12.5
        // instead of the base 0x0A0B0C and 30.
        Handler().PopTextState();
    }
}

TEST_F(SkinUIHandlerState, FontSizesFollowTheirModeScaleAndInheritedSize)
{
    struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        double containerScale;
        int inherited;
        int size;
    } cases[] = {
        {{{"font_size", "150%"}}, 1, 12, 18},
        {{{"font_size", "+2"}}, 1, 12, 14},
        {{{"font_size", "+2"}}, 2, 12, 16},
        {{{"font_size", "-3"}}, 1, 12, 9},
        {{{"font_size", "+50%"}}, 1, 12, 62},
        {{{"font_size", "-20"}}, 1, 12, 0},
        {{{"font_size", "9"}}, 2, 12, 18},
        {{{"font_size", "9"}, {"scaling", "2"}}, 1, 12, 18},
        {{{"font_size", "abc"}, {"font_height", "14"}}, 1, 12, 14},
        {{{"font_size", "abc"}}, 1, 12, 12},
        {{{"font_height", "x"}}, 1, 12, 12},
        {{{"font_size", "2147483647"}, {"scaling", "2"}}, 1, 12, 2147483647},
        {{{"font_size", "+2147483647"}, {"scaling", "2"}}, 1, 12, 2147483647},
        {{{"font_size", "-2147483647"}, {"scaling", "2"}}, 1, 12, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes[0].second);
        CGroupLayoutCell cell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
        cell.SetScaling(c.containerScale);
        CHandlerState state = StateWithFont(c.inherited, 0);
        state.pRootContainer = &cell;
        Handler().SetState(state);
        Vantry::Containers::CNamedAttributes attributes;
        for (const auto& [pName, pValue] : c.attributes)
            attributes.SetValue(pName, pValue);
        Handler().ApplyTextAttributes(attributes, false);
        EXPECT_EQ(TopFontSize(), c.size);
        Handler().Reset();
    }
    // Unparsable sizes are passed over silently, and none of these rows names a size mode, so no
    // warning is due.
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kWarning).empty());
}

TEST_F(SkinUIHandlerState, MixingSizeModesWarnsWithTheElementName)
{
    Handler().SetState(StateWithFont(12, 0));
    Element("T", [this](const IConstNamedAttributes& attributes) {
        Handler().ApplyTextAttributes(attributes, false);
        return true;
    }, [this] { return Handler().OnCellEnd(); });
    // The values are copied out while T is still open, because its end pops the text state they
    // come from.
    int size = 0;
    int mode = 0;
    Element("PROBE", [&](const IConstNamedAttributes&) {
        size = TopFontSize();
        mode = Handler().GetCurrentFont().sizeMode;
        return true;
    });
    EXPECT_TRUE(parser.ParseString("<R><T font_size=\"150%\" font_size_mode=\"character\"><PROBE/></T>"
                                   "<T font_size=\"20\" font_size_mode=\"character\"/><T font_size=\"+1\"/></R>"));
    EXPECT_EQ(size, 18);
    EXPECT_EQ(mode, 1);
    // Only the first T warns: 150% builds on an inherited size of mode 0 while asking for the mode
    // character, which is 1. The absolute 20 does not depend on the inherited size, and +1 names
    // no mode of its own.
    EXPECT_EQ(Messages(Vantry::Core::IMessageLog::kWarning),
              Texts{"T font_size=150%: mixing font size modes may result in unexpected font size"});
}

TEST_F(SkinUIHandlerState, FontWordsSetTheirSettingAndOtherWordsLeaveIt)
{
    struct
    {
        const char* name;
        const char* value;
        int weight;
        bool underline;
        bool italic;
        int quality;
    } cases[] = {
        {"font_weight", "bold", 700, false, false, -1},
        {"font_weight", "heavy", 400, false, false, -1},
        {"text_decoration", "underline", 400, true, false, -1},
        {"text_decoration", "overline", 400, false, false, -1},
        {"font_style", "italic", 400, false, true, -1},
        {"font_style", "oblique", 400, false, false, -1},
        {"font_quality", "cleartype", 400, false, false, 2},
        {"font_quality", "anti_alias", 400, false, false, 1},
        {"font_quality", "no_anti_alias", 400, false, false, 3},
        {"font_quality", "default", 400, false, false, 0},
    };
    const int defaultQuality = CHandlerState().font.GetDescription().GetQuality();
    for (const auto& c : cases)
    {
        Handler().ApplyTextAttributes(TestSupport::Attributes({{c.name, c.value}}), false);
        const Vantry::Graphics::IFontDescription& description = Handler().GetCurrentFont().font.GetDescription();
        EXPECT_EQ(description.GetWeight(), c.weight) << c.value;
        EXPECT_EQ(description.IsUnderline(), c.underline) << c.value;
        EXPECT_EQ(description.IsItalic(), c.italic) << c.value;
        EXPECT_EQ(description.GetQuality(), c.quality < 0 ? defaultQuality : c.quality) << c.value;
        // Each word is tried on top of the same base font, so bold or underline from one row
        // cannot leak into the next.
        Handler().PopTextState();
    }
    // The requested name stays in the description even when no such face is installed, and a
    // usable native font must still be created.
    Handler().ApplyTextAttributes(TestSupport::Attributes({{"font_face", "No Such Face Anywhere"}}), false);
    EXPECT_STREQ(Handler().GetCurrentFont().font.GetDescription().GetFace(), "No Such Face Anywhere");
    EXPECT_NE(Handler().GetCurrentFont().font.GetNativeFont(), nullptr) << "a substitute face";
}

// Widget contexts

TEST_F(SkinUIHandlerState, PoppingAWidgetContextTellsTheEnclosingLayoutContextItsSiblings)
{
    using Vantry::GUI::ILightWidget;
    using Vantry::GUI::IWidget;
    using Vantry::GUI::IWindow;
    IWidget* n1 = HandlerStateFake<IWidget>(0);
    IWidget* n2 = HandlerStateFake<IWidget>(1);
    IWidget* n3 = HandlerStateFake<IWidget>(2);
    IWidget* t0 = HandlerStateFake<IWidget>(3);
    ILightWidget* l1 = HandlerStateFake<ILightWidget>(4);
    ILightWidget* l2 = HandlerStateFake<ILightWidget>(5);
    IWindow* w1 = HandlerStateFake<IWindow>(6);
    IWindow* w2 = HandlerStateFake<IWindow>(7);
    IWindow* w3 = HandlerStateFake<IWindow>(8);
    using W = CSkinUIElementsHandler::SWindowContext;
    using L = CSkinUIElementsHandler::SLayoutContext;
    // The enclosing layout context before each pop. Its members stand for the latest sibling
    // window, native widget and light widget, and a pop may replace one of them; the 5 has to
    // survive in every case.
    const L top{w2, t0, l2, 5};
    struct
    {
        const char* name;
        W current;
        W ended;
        L endedLayout;
        L expected;
    } cases[] = {
        {"same native parent", {nullptr, n1, nullptr, 0}, {nullptr, n1, nullptr, 0}, {nullptr, n2, nullptr, 0},
         {w2, n2, l2, 5}},
        {"same native parent, none completed", {nullptr, n1, nullptr, 0}, {nullptr, n1, nullptr, 0}, {},
         {w2, t0, l2, 5}},
        {"another native parent", {nullptr, n1, nullptr, 0}, {nullptr, n3, nullptr, 0}, {nullptr, n2, nullptr, 0},
         {w2, n3, l2, 5}},
        {"another light container", {nullptr, n1, nullptr, 0}, {nullptr, n1, l1, 0}, {}, {w2, t0, l1, 5}},
        {"the same light container", {nullptr, n1, l1, 0}, {nullptr, n1, l1, 0}, {}, {w2, t0, l2, 5}},
        {"same window", {w1, nullptr, nullptr, 0}, {w1, nullptr, nullptr, 0}, {w3, nullptr, nullptr, 0},
         {w3, t0, l2, 5}},
        {"another window", {w1, nullptr, nullptr, 0}, {w3, nullptr, nullptr, 0}, {w2, nullptr, nullptr, 0},
         {w3, t0, l2, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHandlerState state;
        state.windowContext = c.current;
        state.layoutContext = top;
        Handler().SetState(state);
        // The pair is pushed above the base layout context that SetState left, and the pop then
        // writes its result into that base entry. The current window context is only compared with
        // the ended one and must come back unchanged.
        Handler().PushWidgetContext(c.ended, c.endedLayout);
        Handler().PopWidgetContext();
        EXPECT_EQ(Handler().GetCurrentLayoutContext(), c.expected);
        EXPECT_EQ(Handler().GetCurrentWindowContext(), c.current);
        Handler().Reset();
    }
}

TEST_F(SkinUIHandlerState, PoppingEmptyContextStacksPopsNothing)
{
    Handler().PopWidgetContext();
    EXPECT_EQ(Handler().GetStackSizes(), HandlerStateSizes{});
    Handler().SetState(CHandlerState());
    Handler().PopWidgetContext();
    // Window and layout contexts are popped as a pair. After SetState there is only the base
    // layout context, so a pop that ignored the missing partner would throw it away.
    EXPECT_EQ(Handler().GetStackSizes()[4], 1) << "no window context: the layout context stays";
    // No element is open here, so there is no push record to undo and nothing may be popped.
    Handler().PopElementState();
    EXPECT_EQ(Handler().GetStackSizes()[4], 1);
}

// Push records

TEST_F(SkinUIHandlerState, AnEndPopsOnlyWhatItsOwnStartPushed)
{
    CGroupLayoutCell outerCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    CGroupLayoutCell innerCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutVertical);
    Vantry::GUI::IWindow* pWindow = HandlerStateFake<Vantry::GUI::IWindow>(9);
    CHandlerState state = StateWithFont(11, 0);
    state.pRootContainer = &outerCell;
    Handler().SetState(state);
    // Taken after SetState, because that call itself leaves a layout context entry which the
    // elements must not remove.
    const HandlerStateSizes before = Handler().GetStackSizes();

    auto end = [this] { return Handler().OnCommonEnd(); };
    int depth = 0;
    Element("OUTER", [&](const IConstNamedAttributes& attributes) {
        Handler().ApplyTextAttributes(attributes, false);
        // The counter goes up at each start and is not lowered at the end, so the first OUTER of a
        // document pushes the outer cell and a nested one the inner cell. It has to be zeroed
        // before another parse.
        Handler().PushLayoutCellEntry(++depth == 1 ? &outerCell : &innerCell);
        Handler().PushWidgetContext({pWindow, nullptr, nullptr, 0}, {});
        return true;
    }, end);
    Element("FAILING", [this](const IConstNamedAttributes& attributes) {
        // The start pushes a text state and then fails; that entry must still be removed, or the
        // following probe would see font size 5 instead of 30.
        Handler().ApplyTextAttributes(attributes, false);
        return false;
    }, end);
    // Nothing is pushed here, so an end that popped without looking at its own record would take
    // away entries belonging to OUTER.
    Element("EMPTY", [](const IConstNamedAttributes&) { return false; }, end);
    // The window, table and row ends get the same check, each paired with a start that pushed
    // nothing.
    Element("WINDOW_END", [](const IConstNamedAttributes&) { return false; }, [this] { return Handler().OnWindowEnd(); });
    Element("TABLE_END", [](const IConstNamedAttributes&) { return false; }, [this] { return Handler().OnTableEnd(); });
    Element("ROW_END", [](const IConstNamedAttributes&) { return false; }, [this] { return Handler().OnTableRowEnd(); });
    struct SSnapshot
    {
        // The sizes alone would miss an entry replaced by another one, so the snapshot also holds
        // the current cell, window and font size.
        HandlerStateSizes sizes;
        Vantry::Layout::IGroupLayoutCell* pCell;
        Vantry::GUI::IWindow* pWindow;
        int fontSize;
        bool operator==(const SSnapshot&) const = default;
    };
    std::vector<SSnapshot> probes;
    Element("PROBE", [&](const IConstNamedAttributes&) {
        probes.push_back({Handler().GetStackSizes(), Handler().GetCurrentLayoutCell(),
                          Handler().GetCurrentWindowContext().pWindow, TopFontSize()});
        return true;
    });

    // The result is false because some starts fail, yet parsing carries on, which is why all seven
    // probes are still reached.
    EXPECT_FALSE(parser.ParseString(
        "<R><OUTER font_size=\"30\"><PROBE/><FAILING font_size=\"5\"/><PROBE/><EMPTY/><PROBE/>"
        "<WINDOW_END/><TABLE_END/><ROW_END/><PROBE/>"
        "<OUTER font_size=\"40\"><FAILING/><EMPTY/><PROBE/></OUTER><PROBE/></OUTER><PROBE/></R>"));
    ASSERT_EQ(probes.size(), 7u);
    const SSnapshot inOuter = probes[0];
    EXPECT_EQ(inOuter.pCell, &outerCell);
    EXPECT_EQ(inOuter.pWindow, pWindow);
    EXPECT_EQ(inOuter.fontSize, 30);
    // Probes 1, 2 and 3 follow the failing, empty and mismatched elements, and 5 follows the
    // nested OUTER; each must find exactly what the first probe saw. Probe 4 lies inside the
    // nested OUTER and 6 lies outside both.
    for (int i : {1, 2, 3, 5})
        EXPECT_EQ(probes[static_cast<size_t>(i)], inOuter) << i;
    EXPECT_EQ(probes[4].pCell, &innerCell);
    EXPECT_EQ(probes[4].fontSize, 40);
    EXPECT_EQ(probes[6].sizes, before);
    EXPECT_EQ(probes[6].fontSize, 11);
    EXPECT_EQ(Handler().GetStackSizes(), before);

    // A well-formed document whose starts all succeed.
    depth = 0;
    probes.clear();
    EXPECT_TRUE(parser.ParseString("<R><OUTER><OUTER><PROBE/></OUTER><PROBE/></OUTER><PROBE/></R>"));
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].pCell, &innerCell);
    EXPECT_EQ(probes[1].pCell, &outerCell);
    // With the nested OUTER ended and the first still open, exactly one cell entry remains above
    // the starting level.
    EXPECT_EQ(probes[1].sizes[0], before[0] + 1);
    EXPECT_EQ(probes[2].sizes, before);
    EXPECT_EQ(Handler().GetStackSizes(), before);
}

TEST_F(SkinUIHandlerState, AStartsMarksAreSeenByItsOwnEndOnly)
{
    EXPECT_FALSE(Handler().MarkElement(CSkinUIElementsHandler::kMarkPopupMenu)) << "outside elements";
    Texts seen;
    auto end = [&](const char* pName) {
        // The name is captured by value because the parameter is gone once the outer lambda
        // returns, while the handlers run later, during parsing.
        return [&, pName] {
            seen.push_back(std::string(pName) + (Handler().IsElementMarked(CSkinUIElementsHandler::kMarkPopupMenu)
                                                     ? " marked"
                                                     : " not marked"));
            return true;
        };
    };
    Element("MENU", [this](const IConstNamedAttributes&) {
        return Handler().MarkElement(CSkinUIElementsHandler::kMarkPopupMenu);
    }, end("MENU"));
    Element("ITEM", [](const IConstNamedAttributes&) { return true; }, end("ITEM"));
    EXPECT_TRUE(parser.ParseString("<R><MENU><ITEM/></MENU><ITEM/></R>"));
    // The entries are in the order in which the elements end. The nested ITEM does not see the
    // mark of the MENU around it, MENU still has its mark after a child has come and gone, and the
    // later ITEM inherits none.
    EXPECT_EQ(seen, (Texts{"ITEM not marked", "MENU marked", "ITEM not marked"}));
}

// Rounding of skin values

TEST(SkinUIRounding, RoundsHalfAwayFromZeroAndSaturates)
{
    const struct
    {
        double value;
        int expected;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {-0.4, 0},
        {0.4, 0},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vantry::AppEngine::RoundSkinValue(c.value), c.expected) << c.value;
}
