// The layout elements of the skin UI element handler: group cells, tables and rows, the
// insertion of cells, placement, and the cell state they publish.

#include "SkinUIHandlerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/SkinUI/LayoutCellReaders.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"
#include "Vantry/Layout/CTableLayoutCell.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using SkinUIHandlerTest::CHandlerFixture;
using SkinUIHandlerTest::CHandlerState;
using SkinUIHandlerTest::Texts;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::Core::IMessageLog;
namespace LayoutElementsLayout = Vantry::Layout;
namespace LayoutElementsObjects = Vantry::DataModel::Objects;

// A root container that notes the options it keeps for each child.
class CLayoutElementsRoot : public LayoutElementsLayout::CGroupLayoutCell
{
public:
    CLayoutElementsRoot() : CGroupLayoutCell(0, 0, 0, 0, 0, LayoutElementsLayout::kLayoutVertical) {}

    // Lets the base class do the adding, then records what it returned. A null result is recorded
    // too, so the size of added counts the offers made to the root, not the children it kept.
    LayoutElementsLayout::ILayoutOptions* AddCell(LayoutElementsLayout::ILayoutCell* pCell,
                                                  const LayoutElementsLayout::CLayoutOptions& options,
                                                  int ownership) override
    {
        LayoutElementsLayout::ILayoutOptions* pOptions = CGroupLayoutCell::AddCell(pCell, options, ownership);
        added.push_back(pOptions);
        ownerships.push_back(ownership);
        return pOptions;
    }

    // The two lists grow together: entry i of both belongs to the same AddCell call. The options
    // are borrowed pointers and may be null.
    std::vector<LayoutElementsLayout::ILayoutOptions*> added;
    std::vector<int> ownerships;
};

// A test registers any extra elements, state or referenced ids first, then parses a document, then
// inspects what the probes noted. Layout runs at the end of the build, so sizes and positions are
// checked after Parse has returned.
class SkinUILayoutElements : public CHandlerFixture
{
protected:
    // The callbacks capture this and write to members of this derived class, so the handler
    // holding them must not outlive those members.
    SkinUILayoutElements()
    {
        // The skin's root: the model root at its start, the post-open step at its end.
        Element(
            "SKIN", [this](const IConstNamedAttributes& attributes) { return Handler().BeginModelRoot(attributes, false); },
            [this] { return Handler().ExecutePostOpenCommands(); });
        // Notes the current layout cell and table.
        Element("PROBE", [this](const IConstNamedAttributes&) {
            // Both lists get one entry per probe, so cells[i] and tables[i] describe the same
            // spot, numbered in document order. Null is noted as it is. The lists are not cleared
            // between parses, so a second document appends to the first one's entries.
            cells.push_back(Handler().GetCurrentLayoutCell());
            tables.push_back(Handler().GetCurrentTable());
            return true;
        });
    }
    ~SkinUILayoutElements() override
    {
        // The handler goes first because it was built on a pointer to the skin data. Doing this
        // here, ahead of the base destructor, also drops the callbacks while cells and tables
        // still exist; the base's own reset then finds an empty pointer.
        pHandler.reset();
        skinData.Reset();
    }

    bool Parse(const std::string& text) { return parser.ParseString(text.c_str()); }

    // Fails in two ways: at() throws std::out_of_range when too few probes ran, while a noted cell
    // that is null or of another class gives nullptr.
    LayoutElementsLayout::CGroupLayoutCell* Group(std::size_t i) const
    {
        return dynamic_cast<LayoutElementsLayout::CGroupLayoutCell*>(cells.at(i));
    }

    // Finds a parameter only through its writable interface. Null therefore means either that
    // nothing was published under the id or that what was published is read-only; ConstParam tells
    // the two apart.
    LayoutElementsObjects::ICaptureParam* Param(const char* pId)
    {
        return Vantry::AppEngine::FindTypedObject<LayoutElementsObjects::ICaptureParam>(
            skinData.GetSkinModel().GetObjects(), pId, false);
    }
    // Finds writable and read-only parameters alike, so a result here together with null from
    // Param marks a value that can be read but not set.
    const LayoutElementsObjects::IConstCaptureParam* ConstParam(const char* pId)
    {
        return Vantry::AppEngine::FindTypedObject<const LayoutElementsObjects::IConstCaptureParam>(
            skinData.GetSkinModel().GetObjects(), pId, false);
    }
    // Has to run before Parse: cell state is published while the elements are read, and only for
    // ids already referenced by then.
    void Reference(std::initializer_list<const char*> ids)
    {
        for (const char* pId : ids)
            skinData.GetSkinModel().GetReferencedIds().AddId(pId);
    }

    std::vector<LayoutElementsLayout::IGroupLayoutCell*> cells;
    std::vector<LayoutElementsLayout::CTableLayoutCell*> tables;
};

TEST_F(SkinUILayoutElements, GroupElementsSelectTheirLayoutType)
{
    // The "Row" case pins exact comparison: a word that differs in case is not recognised and
    // leaves CELL at its vertical default, the same result as giving no layout_type.
    const std::vector<std::pair<std::string, LayoutElementsLayout::ELayoutType>> cases = {
        {"<ROW>", LayoutElementsLayout::kLayoutHorizontal},
        {"<COLUMN>", LayoutElementsLayout::kLayoutVertical},
        {"<LAYER_STACK>", LayoutElementsLayout::kLayoutStack},
        {"<CELL>", LayoutElementsLayout::kLayoutVertical},
        {"<CELL layout_type=\"column\">", LayoutElementsLayout::kLayoutVertical},
        {"<CELL layout_type=\"Row\">", LayoutElementsLayout::kLayoutVertical},
        {"<CELL layout_type=\"row\">", LayoutElementsLayout::kLayoutHorizontal},
        {"<CELL layout_type=\"layer_stack\">", LayoutElementsLayout::kLayoutStack},
    };
    std::string document = "<SKIN>";
    for (const auto& [start, type] : cases)
    {
        // Cuts the element name out of the start tag for the matching end tag. In "<CELL
        // layout_type=...>" the first space is at 5, so substr(1, 4) gives "CELL"; in "<ROW>" the
        // ">" is at 4, giving "ROW".
        const std::string name = start.substr(1, start.find_first_of(" >") - 1);
        document += start + "<PROBE/></" + name + ">";
    }
    document += "</SKIN>";
    ASSERT_TRUE(Parse(document));
    // One probe per case keeps index i valid for both lists; a mismatch has to stop the test
    // before the loop pairs the wrong entries.
    ASSERT_EQ(cells.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        ASSERT_NE(Group(i), nullptr) << cases[i].first;
        EXPECT_EQ(Group(i)->GetLayoutType(), cases[i].second) << cases[i].first;
    }
}

TEST_F(SkinUILayoutElements, CellAttributesAreApplied)
{
    ASSERT_TRUE(Parse("<SKIN>"
                      "<ROW margin=\"3\" v_margin=\"5\" spacing=\"4\" display=\"0\" h_offset=\"2\" v_offset=\"x\""
                      " min_width=\"10\" max_height=\"90\" reflow=\"1\" internal_v_align=\"bottom\"><PROBE/></ROW>"
                      "<CELL display=\"no\" internal_h_align=\"Left\" width=\"40\"><PROBE/></CELL>"
                      "</SKIN>"));
    ASSERT_EQ(cells.size(), 2u);
    LayoutElementsLayout::CGroupLayoutCell& row = *Group(0);
    // margin sets both directions and v_margin then overrides the vertical one, so 3 remains
    // horizontally and 5 applies vertically.
    EXPECT_EQ(row.GetHMargin(), 3);
    EXPECT_EQ(row.GetVMargin(), 5);
    EXPECT_EQ(row.GetSpacing(), 4);
    EXPECT_FALSE(row.IsDisplayed()) << "\"0\" hides";
    EXPECT_EQ(row.GetOffset().GetDX(), 2);
    // The offset "x" is no number and reads as 0 without failing the parse.
    EXPECT_EQ(row.GetOffset().GetDY(), 0);
    // A side without an attribute stays at -1, so min_width alone gives (10, -1) and max_height
    // alone gives (-1, 90).
    EXPECT_EQ(row.GetMinSize(), C2DSize(10, -1));
    EXPECT_EQ(row.GetMaxSize(), C2DSize(-1, 90));
    EXPECT_TRUE(row.GetReflow());
    EXPECT_EQ(row.GetInternalHAlign(), LayoutElementsLayout::kHAlignCenter);
    EXPECT_EQ(row.GetInternalVAlign(), LayoutElementsLayout::kVAlignBottom);
    EXPECT_TRUE(row.GetFitWidth());
    EXPECT_TRUE(row.GetFitHeight());

    LayoutElementsLayout::CGroupLayoutCell& cell = *Group(1);
    EXPECT_TRUE(cell.IsDisplayed()) << "only \"false\" and \"0\" hide";
    EXPECT_EQ(cell.GetInternalHAlign(), LayoutElementsLayout::kHAlignCenter) << "words compare exactly";
    // A fixed width of 40 turns off fitting in that direction only; the height has no attribute,
    // so it still fits and its requested size stays -1.
    EXPECT_FALSE(cell.GetFitWidth());
    EXPECT_TRUE(cell.GetFitHeight());
    EXPECT_EQ(cell.GetRequestedSize(), C2DSize(40, -1));
}

TEST_F(SkinUILayoutElements, ACellWithoutInternalAlignIsCentred)
{
    CLayoutElementsRoot root;
    auto* pCell = new LayoutElementsLayout::CGroupLayoutCell(0, 0, 0, 0, 0, LayoutElementsLayout::kLayoutVertical);
    root.AddCell(pCell, LayoutElementsLayout::CLayoutOptions(), 1);
    // Starts from a value other than the default, so the checks prove that the reader writes
    // centre when the attributes are absent instead of leaving the alignment alone.
    pCell->SetInternalAlign(LayoutElementsLayout::kHAlignLeft, LayoutElementsLayout::kVAlignTop);
    EXPECT_TRUE(Vantry::AppEngine::ReadGroupCellAttributes(Handler(), *pCell, TestSupport::Attributes({})));
    EXPECT_EQ(pCell->GetInternalHAlign(), LayoutElementsLayout::kHAlignCenter);
    EXPECT_EQ(pCell->GetInternalVAlign(), LayoutElementsLayout::kVAlignCenter);
}

TEST_F(SkinUILayoutElements, PlacementReachesTheChildOptions)
{
    CLayoutElementsRoot root;
    CHandlerState state;
    state.pRootContainer = &root;
    // Must precede Parse: the cells directly under SKIN are added to the container of the state in
    // force, which is how root gets to see their options.
    Handler().SetState(state);
    ASSERT_TRUE(Parse("<SKIN>"
                      "<CELL width=\"50%\" height=\"25%\" h_align=\"left\" v_align=\"bottom\" h_position=\"7\""
                      " v_position=\"x\" flex=\"2.5\"/>"
                      "<CELL width=\"50\" height=\"x%\" h_align=\"center\" v_align=\"Top\"/>"
                      "<CELL h_align=\"right\" flex=\"-1\"/>"
                      "</SKIN>"));
    ASSERT_EQ(root.added.size(), 3u);
    EXPECT_EQ(root.ownerships, (std::vector<int>{0, 0, 0})) << "the skin data owns cells under the state's root";
    auto& first = dynamic_cast<LayoutElementsLayout::CLayoutOptions&>(*root.added[0]);
    EXPECT_EQ(first.GetHAlign(), LayoutElementsLayout::kHAlignLeft);
    EXPECT_EQ(first.GetVAlign(), LayoutElementsLayout::kVAlignBottom);
    EXPECT_EQ(first.GetHPosition(), 7);
    // An attribute that is present but unreadable still counts as set, with the value 0. Compare
    // the second cell, which has no h_position at all and reports it as not set.
    EXPECT_TRUE(first.IsVPositionSet());
    EXPECT_EQ(first.GetVPosition(), 0) << "not a number";
    // A percentage becomes a share of 1 in the options: 50% is 0.5 and 25% is 0.25.
    EXPECT_FLOAT_EQ(first.GetWidth(), 0.5f);
    EXPECT_FLOAT_EQ(first.GetHeight(), 0.25f);
    EXPECT_FLOAT_EQ(first.GetFlex(), 2.5f);

    auto& second = dynamic_cast<LayoutElementsLayout::CLayoutOptions&>(*root.added[1]);
    EXPECT_EQ(second.GetHAlign(), LayoutElementsLayout::kHAlignCenter);
    // "Top" differs in case from the known word, so the alignment falls back to centre.
    EXPECT_EQ(second.GetVAlign(), LayoutElementsLayout::kVAlignCenter);
    EXPECT_FALSE(second.IsHPositionSet());
    EXPECT_FLOAT_EQ(second.GetWidth(), -1.0f) << "a plain number is the cell's own width";
    // "x%" has the percent sign but no number, so the share stays at the unset value of -1.
    EXPECT_FLOAT_EQ(second.GetHeight(), -1.0f);

    auto& third = dynamic_cast<LayoutElementsLayout::CLayoutOptions&>(*root.added[2]);
    EXPECT_EQ(third.GetHAlign(), LayoutElementsLayout::kHAlignRight);
    EXPECT_FLOAT_EQ(third.GetFlex(), 0.0f) << "the options refuse a negative flex";
}

TEST_F(SkinUILayoutElements, RootCellsAreScaledByTheZoomAndHandedToTheSkinData)
{
    // The pixel scale multiplies root cells only. The first root gets 1.5 * 2 = 3 and the second 1
    // * 2 = 2. The nested column keeps 1 and reaches a total of 3 through its parent; scaling it
    // as well would count the zoom twice.
    skinData.SetPixelScale(2.0);
    ASSERT_TRUE(Parse("<SKIN><ROW scaling=\"1.5\"><PROBE/><COLUMN><PROBE/></COLUMN></ROW><COLUMN><PROBE/></COLUMN></SKIN>"));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_DOUBLE_EQ(cells[0]->GetScaling(), 3.0);
    EXPECT_EQ(cells[0]->GetParent(), nullptr);
    EXPECT_DOUBLE_EQ(cells[1]->GetScaling(), 1.0);
    EXPECT_EQ(cells[1]->GetParent(), cells[0]);
    EXPECT_DOUBLE_EQ(cells[1]->GetTotalScaling(), 3.0);
    EXPECT_DOUBLE_EQ(cells[2]->GetScaling(), 2.0);
    EXPECT_EQ(cells[2]->GetParent(), nullptr);
    EXPECT_TRUE(cells[0]->IsLayoutEnabled()) << "laid out at the end of the build";
    EXPECT_TRUE(cells[2]->IsLayoutEnabled());
    // The handler's own list is empty once the build has ended, since the roots have passed to the
    // skin data.
    EXPECT_TRUE(Handler().GetRootLayoutCells().empty());
}

TEST_F(SkinUILayoutElements, ANullEntryMakesTheFollowingCellsRoots)
{
    CLayoutElementsRoot root;
    CHandlerState state;
    state.pRootContainer = &root;
    Handler().SetState(state);
    Element("CONTENT", [this](const IConstNamedAttributes& attributes) { return Handler().PushLayoutCell(nullptr, attributes); },
            [this] {
                // Balances the push made at the start of CONTENT. Without it the null entry would
                // stay current and the second ROW would also end up without a parent.
                Handler().PopElementState();
                return true;
            });
    ASSERT_TRUE(Parse("<SKIN><CONTENT><ROW><PROBE/></ROW></CONTENT><ROW><PROBE/></ROW></SKIN>"));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->GetParent(), nullptr);
    EXPECT_EQ(cells[1]->GetParent(), &root);
    // Two offers reached the container: the null entry from CONTENT and the second ROW. The ROW
    // inside CONTENT was never offered, because its current parent was null.
    ASSERT_EQ(root.added.size(), 2u);
    EXPECT_EQ(root.added[0], nullptr) << "the null entry is offered to the container, which keeps nothing";
}

TEST_F(SkinUILayoutElements, RowsAndTablesAreLaidOutAtTheEnd)
{
    ASSERT_TRUE(Parse("<SKIN><ROW margin=\"1\" spacing=\"2\">"
                      "<CELL width=\"10\" height=\"5\"><PROBE/></CELL>"
                      "<TABLE spacing=\"3\" h_spacing=\"-1\" v_spacing=\"4\">"
                      "<TABLE_ROW/><CELL width=\"6\" height=\"6\"/><CELL width=\"8\" height=\"2\"><PROBE/></CELL>"
                      "<TABLE_ROW height=\"x\"/><CELL width=\"4\" height=\"3\"><PROBE/></CELL>"
                      "</TABLE></ROW></SKIN>"));
    ASSERT_EQ(cells.size(), 3u);
    LayoutElementsLayout::ILayoutCell* pRow = cells[0]->GetParent();
    ASSERT_NE(pRow, nullptr);
    // Width is 1 + 10 + 2 + 17 + 1 = 31, where 17 is the table's two columns and the gap between
    // them. Height is 1 + 13 + 1 = 15, set by the table, which is taller than the cell of height
    // 5.
    EXPECT_EQ(pRow->GetSize(), C2DSize(1 + 10 + 2 + (6 + 3 + 8) + 1, 1 + (6 + 4 + 3) + 1));
    // Positions leave out the row's margin: the inner height is 13, so the cell sits at (13 - 5) /
    // 2 = 4, and the table starts at 10 + 2 = 12.
    EXPECT_EQ(cells[0]->GetPosition(), C2DPoint(0, 4)) << "centred vertically in the row";
    auto* pTable = dynamic_cast<LayoutElementsLayout::CTableLayoutCell*>(cells[1]->GetParent());
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable->GetPosition(), C2DPoint(12, 0));
    // A column is as wide as its widest cell and a row as high as its highest: max(6, 4) = 6 and 8
    // across, max(6, 2) = 6 and 3 down.
    EXPECT_EQ(pTable->GetColumnWidths(), (std::vector<int>{6, 8}));
    EXPECT_EQ(pTable->GetRowHeights(), (std::vector<int>{6, 3})) << "a height that is no number sets nothing";
    // x is the first column plus the gap, 6 + 3 = 9; y centres height 2 in a row of 6, giving 2.
    EXPECT_EQ(cells[1]->GetPosition(), C2DPoint(9, 2)) << "the h_spacing of -1 is the spacing";
    // x is (6 - 4) / 2 = 1. y is 0, not 10, because it is counted from the cell's own table row.
    EXPECT_EQ(cells[2]->GetPosition(), C2DPoint(1, 0)) << "centred in its column; positions are within the row";
}

TEST_F(SkinUILayoutElements, ATableRowOutsideATableFails)
{
    const auto before = Handler().GetStackSizes();
    // A failing element makes the whole parse return false but does not stop it, so the PROBE
    // after TABLE_ROW still runs and shows that ROW is still the current cell.
    EXPECT_FALSE(Parse("<SKIN><ROW><TABLE_ROW/><PROBE/></ROW></SKIN>"));
    EXPECT_EQ(Messages(IMessageLog::kError), Texts{"Cannot TABLE_ROW element outside a TABLE element."});
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_NE(cells[0], nullptr) << "its end popped no cell";
    EXPECT_EQ(Handler().GetStackSizes(), before);
}

TEST_F(SkinUILayoutElements, ARowOfAnInheritedTableGoesToTheSkinData)
{
    auto* pTable = new LayoutElementsLayout::CTableLayoutCell(0, 0, 0, 0, 0, 0);
    {
        CHandlerState state;
        state.pTable = pTable;
        Handler().SetState(state);
        ASSERT_TRUE(Parse("<SKIN><TABLE_ROW height=\"30%\" flex=\"2\"/><TABLE><TABLE_ROW/><PROBE/></TABLE></SKIN>"));
    }
    // Only the TABLE_ROW directly under SKIN lands in the inherited table. The inner TABLE becomes
    // the current table for its own content, so its row is counted there.
    EXPECT_EQ(pTable->GetRowCount(), 1);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NE(tables[0], pTable);
    EXPECT_EQ(tables[0]->GetRowCount(), 1);
    // Resets early instead of leaving it to the fixture's destructor: the skin data removes its
    // row from pTable, so the table must still exist at that point and may be deleted only
    // afterwards.
    pHandler.reset();
    skinData.Reset();
    EXPECT_EQ(pTable->GetRowCount(), 0) << "the skin's reset removed the row it added";
    delete pTable;
}

TEST_F(SkinUILayoutElements, ABadScalingFailsAGroupButNotATable)
{
    // Both ids are referenced, so a missing parameter below results from the bad scaling and not
    // from an unreferenced id.
    Reference({"g.h_margin", "t.h_margin"});
    EXPECT_FALSE(Parse("<SKIN><ROW id=\"g\" scaling=\"1+\"><PROBE/></ROW></SKIN>"));
    EXPECT_TRUE(Parse("<SKIN><TABLE id=\"t\" scaling=\"(\"><TABLE_ROW/><PROBE/></TABLE></SKIN>"));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_DOUBLE_EQ(cells[0]->GetScaling(), 1.0);
    EXPECT_DOUBLE_EQ(cells[1]->GetScaling(), 1.0);
    EXPECT_EQ(Param("g.h_margin"), nullptr) << "nothing is published";
    EXPECT_EQ(Param("t.h_margin"), nullptr);
}

TEST_F(SkinUILayoutElements, AnUnreferencedIdPublishesNothing)
{
    // The referenced id shares the ending "h_margin" but has another prefix, so the whole id must
    // match for anything to be published.
    Reference({"other.h_margin"});
    ASSERT_TRUE(Parse("<SKIN><ROW id=\"g\" h_align=\"left\" scaling=\"2\"><PROBE/></ROW></SKIN>"));
    for (const char* pId : {"g.h_margin", "g.scaling", "g.layout_type", "g.h_align", "g.width"})
        EXPECT_EQ(ConstParam(pId), nullptr) << pId;
}

TEST_F(SkinUILayoutElements, PublishedRanges)
{
    // Expected description of one published parameter. In the table type 2 goes with scaling and
    // flex, 0 with reflow and display, and 1 with the rest.
    struct SCase
    {
        const char* pId;
        double min;
        double max;
        double defaultValue;
        unsigned type;
    };
    // Attributes shape the ranges. A scaling of 250 lifts the upper bound from 100 to 250;
    // min_h_margin moves only the horizontal minimum; min_width and max_height bound width and
    // height. For spacing, spacing.min of -5 wins over min_spacing of -50. The default is the
    // value the cell was given, such as 3 for the margin.
    const SCase cases[] = {
        {"a.scaling", 0.0, 250.0, 250.0, 2},
        {"b.scaling", 0.0, 100.0, 1.0, 2},
        {"a.h_margin", -7.0, 100.0, 3.0, 1},
        {"a.v_margin", -100.0, 100.0, 3.0, 1},
        {"a.width", 10.0, 2147483647.0, 0.0, 1},
        {"a.height", 0.0, 90.0, 0.0, 1},
        {"a.min_width", -1.0, 2147483647.0, 10.0, 1},
        {"a.max_height", -1.0, 2147483647.0, 90.0, 1},
        {"a.spacing", -5.0, 6.0, 4.0, 1},
        {"b.spacing", -100.0, 100.0, 0.0, 1},
        {"a.layout_type", 0.0, 2.0, 0.0, 1},
        {"a.reflow", 0.0, 1.0, 0.0, 0},
        {"a.display", 0.0, 1.0, 1.0, 0},
        {"a.internal_h_align", 0.0, 2.0, 1.0, 1},
        {"a.h_offset", 0.0, 2147483647.0, 0.0, 1},
        {"a.h_align", 0.0, 2.0, 0.0, 1},
        {"a.flex", 0.0, 100.0, 3.0, 2},
    };
    for (const SCase& entry : cases)
        Reference({entry.pId});
    Reference({"b.v_position"});
    ASSERT_TRUE(Parse("<SKIN><COLUMN>"
                      "<ROW id=\"a\" scaling=\"250\" margin=\"3\" min_h_margin=\"-7\" min_width=\"10\""
                      " max_height=\"90\" spacing=\"4\" min_spacing=\"-50\" spacing.min=\"-5\" spacing.max=\"6\""
                      " h_align=\"left\" flex=\"3\"/>"
                      "<ROW id=\"b\"/>"
                      "</COLUMN></SKIN>"));
    for (const SCase& entry : cases)
    {
        const LayoutElementsObjects::IConstCaptureParam* pParam = ConstParam(entry.pId);
        ASSERT_NE(pParam, nullptr) << entry.pId;
        EXPECT_DOUBLE_EQ(pParam->GetInfo().GetMin(), entry.min) << entry.pId;
        EXPECT_DOUBLE_EQ(pParam->GetInfo().GetMax(), entry.max) << entry.pId;
        EXPECT_DOUBLE_EQ(pParam->GetInfo().GetDefault(), entry.defaultValue) << entry.pId;
        EXPECT_EQ(pParam->GetInfo().GetType(), entry.type) << entry.pId;
    }
    EXPECT_STREQ(ConstParam("a.h_margin")->GetInfo().GetName(), "H Margin");
    // The layout type is a number with a text for each choice, whereas a margin is shown as the
    // plain number.
    EXPECT_STREQ(ConstParam("a.layout_type")->GetInfo().GetValueToText()->ValueToText(2.0).GetString(), "stack");
    EXPECT_STREQ(ConstParam("a.h_margin")->GetInfo().GetValueToText()->ValueToText(3.0).GetString(), "3");
}

TEST_F(SkinUILayoutElements, PublishedStateFollowsAndDrivesTheCell)
{
    Reference({"g.h_margin", "g.h_position", "g.width", "g.reflow", "g.h_align"});
    ASSERT_TRUE(Parse("<SKIN><COLUMN><ROW width=\"10\" height=\"4\"/>"
                      "<ROW id=\"g\" h_margin=\"2\" h_align=\"right\"><PROBE/></ROW></COLUMN></SKIN>"));
    // The only PROBE is in the row with id g, so index 0 is that row and not the first one in the
    // column.
    auto& row = *Group(0);
    LayoutElementsObjects::ICaptureParam* pMargin = Param("g.h_margin");
    ASSERT_NE(pMargin, nullptr);
    EXPECT_DOUBLE_EQ(pMargin->GetValue(), 2.0);
    pMargin->SetValue(5.0);
    EXPECT_EQ(row.GetHMargin(), 5);
    // No range attributes are given, so the margin keeps its default bounds of -100 to 100 and 500
    // ends up as 100.
    pMargin->SetValue(500.0);
    EXPECT_EQ(row.GetHMargin(), 100) << "clamped to the range";

    EXPECT_EQ(Param("g.h_position"), nullptr) << "the position cannot be written";
    ASSERT_NE(ConstParam("g.h_position"), nullptr);
    EXPECT_DOUBLE_EQ(ConstParam("g.h_position")->GetValue(), row.GetPosition().GetX());
    EXPECT_EQ(row.GetPosition().GetY(), 4) << "below the first row";

    ASSERT_NE(Param("g.reflow"), nullptr);
    Param("g.reflow")->SetValue(1.0);
    EXPECT_TRUE(row.GetReflow());
    ASSERT_NE(Param("g.h_align"), nullptr);
    // Alignments are published as numbers: right reads as 2, and writing 0 selects left.
    EXPECT_DOUBLE_EQ(Param("g.h_align")->GetValue(), 2.0);
    Param("g.h_align")->SetValue(0.0);
    EXPECT_DOUBLE_EQ(Param("g.h_align")->GetValue(), 0.0);
}

TEST_F(SkinUILayoutElements, ARefusedPublicationEndsTheReaderAndFailsTheGroup)
{
    Reference({"g.h_margin", "g.v_margin", "g.display", "g.layout_type"});
    // Takes the id g.v_margin in advance, so the reader's own attempt to publish under it is
    // refused. h_margin comes before it and gets through; display and layout_type come after it
    // and are never reached.
    ASSERT_TRUE(skinData.GetSkinModel().AddParam("g.v_margin", new LayoutElementsObjects::CCaptureParam, nullptr, 1));
    EXPECT_FALSE(Parse("<SKIN><ROW id=\"g\"><PROBE/></ROW></SKIN>"));
    EXPECT_NE(Param("g.h_margin"), nullptr) << "published before the refusal";
    EXPECT_EQ(Param("g.display"), nullptr);
    EXPECT_EQ(Param("g.layout_type"), nullptr);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_NE(cells[0], nullptr) << "the cell stays built and placed";
    EXPECT_FALSE(Messages(IMessageLog::kError).empty());
}

} // namespace
