/*
 * Lays out and paints a box of nine images. SetSize turns the images' present sizes into the cells
 * that Draw and HitTest rely on, so the images should be in place before the size is set. Piece
 * numbers run row by row, and the same number indexes the images, the positions and the sizes.
 */
#include "Vantry/DataModel/GUIWidgets/CImageGroupBoxGraphics.h"

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <algorithm>

namespace Vantry::DataModel::GUIWidgets {

namespace {
// Pieces that span a variable length; the corners are left out and keep the draw mode they came
// with.
constexpr int kGroupBoxEdgePieces[] = {CImageGroupBoxGraphics::kTop, CImageGroupBoxGraphics::kBottom,
                                       CImageGroupBoxGraphics::kLeft, CImageGroupBoxGraphics::kRight,
                                       CImageGroupBoxGraphics::kCenter};
// The three rows, then the three columns, as piece numbers.
constexpr int kGroupBoxLines[6][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}};
} // namespace

CImageGroupBoxGraphics::CImageGroupBoxGraphics()
{
    // SetEdgeDrawMode returns early for the mode already stored, so the initial one has to reach
    // the pieces here.
    for (int piece : kGroupBoxEdgePieces)
        m_Pieces[static_cast<std::size_t>(piece)].SetDrawMode(m_EdgeDrawMode);
}

CImageGroupBoxGraphics::~CImageGroupBoxGraphics() = default;

void CImageGroupBoxGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    for (std::size_t i = 0; i < m_Pieces.size(); ++i)
    {
        // Saved for each piece, because clip and translation would otherwise carry over to the
        // next one. The clip is set first, while coordinates are still those of the box.
        surface.SaveState();
        Graphics::ClipToRectangle(surface, Core::C2DRectangle(m_Positions[i], m_Sizes[i]));
        if (!Graphics::IsClipEmpty(surface))
        {
            surface.GetTransform().Translate(m_Positions[i].GetX(), m_Positions[i].GetY());
            m_Pieces[i].Draw(surface);
        }
        surface.RestoreState();
    }
}

bool CImageGroupBoxGraphics::HitTest(const Core::C2DPoint& point) const
{
    for (std::size_t i = 0; i < m_Pieces.size(); ++i)
    {
        const Core::C2DPoint local(point.GetX() - m_Positions[i].GetX(), point.GetY() - m_Positions[i].GetY());
        if (m_Pieces[i].HitTest(local))
            return true;
    }
    return false;
}

bool CImageGroupBoxGraphics::SetOpacity(double alpha)
{
    bool all = true;
    // The piece is called before the flag is tested, so one refusal does not keep later pieces
    // from getting the value.
    for (Graphics::CImageGraphics& piece : m_Pieces)
        all = piece.SetOpacity(alpha) && all;
    return all;
}

bool CImageGroupBoxGraphics::IsTransparent() const
{
    for (const Graphics::CImageGraphics& piece : m_Pieces)
        if (piece.IsTransparent())
            return true;
    return HasGaps();
}

bool CImageGroupBoxGraphics::IsEmpty(int piece) const
{
    const Core::C2DSize size = m_Pieces[static_cast<std::size_t>(piece)].GetImageSize();
    return size.GetWidth() == 0 || size.GetHeight() == 0;
}

bool CImageGroupBoxGraphics::HasGaps() const
{
    int empty = 0;
    for (int i = 0; i < kPiecesCount; ++i)
        empty += IsEmpty(i) ? 1 : 0;
    // Nine empty pieces form no mixed line, so the loop below would miss them.
    if (empty == kPiecesCount)
        return true;
    if (empty == kPiecesCount - 1 && !IsEmpty(kCenter))
        return false;
    // Without a mixed row or column all nine pieces agree, so the final false means that all of
    // them are present.
    for (const auto& line : kGroupBoxLines)
    {
        const bool first = IsEmpty(line[0]);
        if (IsEmpty(line[1]) != first || IsEmpty(line[2]) != first)
            return true;
    }
    return false;
}

// Corners keep their image size and the spanning pieces get what is left: a width of 100 with top
// corners of 10 and 12 gives a top edge of 78 at x 10. The centre is measured from the edges
// around it, not from the corners. Where the neighbours take up more than the box has, the
// spanning length is held at 0.
void CImageGroupBoxGraphics::SetSize(const Core::C2DSize& size)
{
    C2DGraphicsBase::SetSize(size);
    const int width = GetSize().GetWidth();
    const int height = GetSize().GetHeight();
    std::array<int, kPiecesCount> w{};
    std::array<int, kPiecesCount> h{};
    for (std::size_t i = 0; i < m_Pieces.size(); ++i)
    {
        const Core::C2DSize image = m_Pieces[i].GetImageSize();
        w[i] = image.GetWidth();
        h[i] = image.GetHeight();
        m_Sizes[i] = image;
    }
    m_Positions = {Core::C2DPoint(0, 0),           Core::C2DPoint(w[0], 0),
                   Core::C2DPoint(width - w[2], 0), Core::C2DPoint(0, h[0]),
                   Core::C2DPoint(w[3], h[1]),      Core::C2DPoint(width - w[5], h[2]),
                   Core::C2DPoint(0, height - h[6]), Core::C2DPoint(w[6], height - h[7]),
                   Core::C2DPoint(width - w[8], height - h[8])};
    m_Sizes[kTop] = Core::C2DSize(std::max(width - w[0] - w[2], 0), h[1]);
    m_Sizes[kBottom] = Core::C2DSize(std::max(width - w[6] - w[8], 0), h[7]);
    m_Sizes[kLeft] = Core::C2DSize(w[3], std::max(height - h[0] - h[6], 0));
    m_Sizes[kRight] = Core::C2DSize(w[5], std::max(height - h[2] - h[8], 0));
    m_Sizes[kCenter] = Core::C2DSize(std::max(width - w[3] - w[5], 0), std::max(height - h[1] - h[7], 0));
    for (std::size_t i = 0; i < m_Pieces.size(); ++i)
        m_Pieces[i].SetSize(m_Sizes[i]);
}

void CImageGroupBoxGraphics::SetPieceImage(int piece, const Graphics::ISharedBitmap& image,
                                           const Graphics::ISharedBitmap* pMask)
{
    // The index is cast to an unsigned type below, so a negative one would land far outside the
    // array.
    if (!IsPiece(piece))
        return;
    m_Pieces[static_cast<std::size_t>(piece)].SetImage(image, pMask);
    RaiseRedraw();
}

void CImageGroupBoxGraphics::SetPieceAlphaImage(int piece, const Graphics::ISharedBitmap& image,
                                                const Graphics::ISharedBitmap* pMask, std::uint8_t alphaThreshold)
{
    if (!IsPiece(piece))
        return;
    m_Pieces[static_cast<std::size_t>(piece)].SetAlphaImage(image, pMask, alphaThreshold);
    RaiseRedraw();
}

void CImageGroupBoxGraphics::SetEdgeDrawMode(int mode)
{
    if (mode == m_EdgeDrawMode)
        return;
    m_EdgeDrawMode = mode;
    for (int piece : kGroupBoxEdgePieces)
        m_Pieces[static_cast<std::size_t>(piece)].SetDrawMode(mode);
    RaiseRedraw();
}

} // namespace Vantry::DataModel::GUIWidgets
