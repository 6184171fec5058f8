// The nine-slice group box: cells, sizes below the corners, gaps and transparency, edge modes.

#include "Graphics/ImageTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageGroupBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GroupBoxTest {

using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using GroupBoxGraphics = Vantry::DataModel::GUIWidgets::CImageGroupBoxGraphics;

// Ten-pixel grey squares for the chosen pieces.
class GroupBox : public ::testing::Test
{
protected:
    // Gives each listed piece its own square bitmap, so a test picks which of the nine cells have
    // an image. The pieces come out of the set in ascending order.
    void Fill(const std::set<int>& pieces, int side = 10)
    {
        for (int piece : pieces)
        {
            // The vector owns the bitmaps for the whole test. When it grows only the pointers
            // move, so a bitmap passed to SetPieceImage earlier keeps its address.
            images.push_back(GraphicsTest::NewGreyBitmap(side, side, 100));
            graphics.SetPieceImage(piece, *images.back(), nullptr);
        }
    }
    void ExpectCell(int piece, C2DPoint position, C2DSize size)
    {
        // The four comparisons below look alike in a failure message; the trace adds the piece
        // number to each.
        SCOPED_TRACE(piece);
        EXPECT_EQ(graphics.GetCellPosition(piece).GetX(), position.GetX());
        EXPECT_EQ(graphics.GetCellPosition(piece).GetY(), position.GetY());
        EXPECT_EQ(graphics.GetCellSize(piece).GetWidth(), size.GetWidth());
        EXPECT_EQ(graphics.GetCellSize(piece).GetHeight(), size.GetHeight());
    }

    std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>> images;
    Vantry::DataModel::GUIWidgets::CGUIImageGroupBox box;
    // Bound to a part of the box, so it has to stay declared after it: members are initialised in
    // the order of declaration.
    GroupBoxGraphics& graphics = box.GetGroupBoxGraphics();
};

TEST_F(GroupBox, EdgesSpanBetweenCornersAndTheCentreBetweenEdges)
{
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // With 10-pixel corners the middle column is 100 - 10 - 10 = 80 wide and the middle row 60 -
    // 10 - 10 = 40 high; the right column then starts at x = 90 and the bottom row at y = 50.
    box.SetSize(C2DSize(100, 60));
    ExpectCell(GroupBoxGraphics::kTopLeft, C2DPoint(0, 0), C2DSize(10, 10));
    ExpectCell(GroupBoxGraphics::kTop, C2DPoint(10, 0), C2DSize(80, 10));
    ExpectCell(GroupBoxGraphics::kTopRight, C2DPoint(90, 0), C2DSize(10, 10));
    ExpectCell(GroupBoxGraphics::kLeft, C2DPoint(0, 10), C2DSize(10, 40));
    ExpectCell(GroupBoxGraphics::kCenter, C2DPoint(10, 10), C2DSize(80, 40));
    ExpectCell(GroupBoxGraphics::kRight, C2DPoint(90, 10), C2DSize(10, 40));
    ExpectCell(GroupBoxGraphics::kBottom, C2DPoint(10, 50), C2DSize(80, 10));
    ExpectCell(GroupBoxGraphics::kBottomRight, C2DPoint(90, 50), C2DSize(10, 10));
    EXPECT_FALSE(box.IsMouseSensitive());
    // The box as a widget is not mouse sensitive, yet its graphics still report a hit over the
    // centre; the two answers are independent.
    EXPECT_TRUE(graphics.HitTest(C2DPoint(50, 30)));
}

TEST_F(GroupBox, ABoxSmallerThanItsCornersGivesEmptyEdgesAndCentre)
{
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Both sides are shorter than two corners: 12 - 20 = -8 and 6 - 20 = -14. The spans between
    // the corners have to stop at 0 instead of turning negative.
    box.SetSize(C2DSize(12, 6));
    for (int piece : {1, 3, 4, 5, 7})
    {
        EXPECT_GE(graphics.GetCellSize(piece).GetWidth(), 0);
        EXPECT_GE(graphics.GetCellSize(piece).GetHeight(), 0);
    }
    // Only the spanning dimension collapses. The top edge keeps its height of 10 and the left edge
    // its width of 10, while the centre, which spans both ways, loses both.
    ExpectCell(GroupBoxGraphics::kTop, C2DPoint(10, 0), C2DSize(0, 10));
    ExpectCell(GroupBoxGraphics::kLeft, C2DPoint(0, 10), C2DSize(10, 0));
    ExpectCell(GroupBoxGraphics::kCenter, C2DPoint(10, 10), C2DSize(0, 0));
}

TEST_F(GroupBox, GapsAndTransparency)
{
    // Gaps and transparency are separate questions. A lone centre leaves no gap, since no other
    // piece takes up room beside it, but it still counts as transparent because eight pieces have
    // no image. Leaving out just the centre does make a gap, as its neighbours keep their row and
    // column open.
    const struct
    {
        const char* name;
        std::set<int> pieces;
        bool gaps;
    } cases[] = {
        {"all nine", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"only the centre", {4}, false},
        {"only the corners", {0, 2, 6, 8}, true},
        {"a row mixing empty and present", {0, 1, 2, 3, 5, 6, 7, 8}, true},
        {"all empty", {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new graphics object for each case, so no piece set by an earlier row of the table
        // remains.
        GroupBoxGraphics fresh;
        std::vector<std::unique_ptr<Vantry::Graphics::CDIBBitmap>> own;
        for (int piece : c.pieces)
        {
            own.push_back(GraphicsTest::NewGreyBitmap(10, 10, 50));
            fresh.SetPieceImage(piece, *own.back(), nullptr);
        }
        EXPECT_EQ(fresh.HasGaps(), c.gaps);
        const bool opaque = c.pieces.size() == 9;
        EXPECT_EQ(fresh.IsTransparent(), !opaque) << "a piece without an image is transparent";
    }
}

TEST_F(GroupBox, EdgeModeReachesEdgesAndCentreOnlyAndRedrawsOnChange)
{
    GraphicsTest::CRedrawCounter redraws(graphics);
    graphics.SetEdgeDrawMode(GroupBoxGraphics::kStretchEdges);
    // The repeated call with the same mode must not ask for another redraw, which is why the count
    // below is 1 and not 2.
    graphics.SetEdgeDrawMode(GroupBoxGraphics::kStretchEdges);
    EXPECT_EQ(redraws.count, 1);
    for (int piece = 0; piece < GroupBoxGraphics::kPiecesCount; ++piece)
    {
        // The four edges and the centre take the new mode; the corners 0, 2, 6 and 8 stay at 0.
        const bool edge = piece == 1 || piece == 3 || piece == 4 || piece == 5 || piece == 7;
        EXPECT_EQ(graphics.GetPiece(piece).GetDrawMode(), edge ? 2 : 0) << piece;
    }
    // Valid pieces run from 0 to 8, so these are the first index past the end and one below the
    // start. Both have to be ignored without a redraw.
    Fill({9, -1});
    EXPECT_EQ(redraws.count, 1) << "no such piece";
}

} // namespace GroupBoxTest
