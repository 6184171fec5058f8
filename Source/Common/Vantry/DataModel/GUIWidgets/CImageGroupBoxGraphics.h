#pragma once

// A framed box drawn from nine images: four corners at their own size, four edges spanning
// between the corners and a centre spanning between the edges, each clipped to its cell. The
// edges and the centre tile their images or stretch them over their cells.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageGraphics.h"

#include <array>
#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

class CImageGroupBoxGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Pieces in drawing order.
    enum EPiece
    {
        kTopLeft = 0,
        kTop,
        kTopRight,
        kLeft,
        kCenter,
        kRight,
        kBottomLeft,
        kBottom,
        kBottomRight,
        kPiecesCount
    };
    static constexpr int kTileEdges = Graphics::CImageGraphics::kDrawRepeat;
    static constexpr int kStretchEdges = Graphics::CImageGraphics::kDrawStretch;

    CImageGroupBoxGraphics();
    ~CImageGroupBoxGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    // Given to all nine pieces; true only when all accept it.
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override;
    // Lays the cells out over the new size.
    void SetSize(const Core::C2DSize& size) override;

    // An index outside the nine pieces is ignored. The box keeps its cells until its next size.
    void SetPieceImage(int piece, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask);
    void SetPieceAlphaImage(int piece, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                            std::uint8_t alphaThreshold);
    // 1 tiles the edges and the centre, 2 stretches them.
    void SetEdgeDrawMode(int mode);
    int GetEdgeDrawMode() const { return m_EdgeDrawMode; }

    // True when the present pieces leave uncovered areas: all pieces empty, or a row or a column
    // mixing empty and present pieces; a lone centre fills the box.
    bool HasGaps() const;

    Core::C2DPoint GetCellPosition(int piece) const { return m_Positions[static_cast<std::size_t>(piece)]; }
    Core::C2DSize GetCellSize(int piece) const { return m_Sizes[static_cast<std::size_t>(piece)]; }
    const Graphics::CImageGraphics& GetPiece(int piece) const { return m_Pieces[static_cast<std::size_t>(piece)]; }

private:
    static bool IsPiece(int piece) { return piece >= 0 && piece < kPiecesCount; }
    bool IsEmpty(int piece) const;

    std::array<Graphics::CImageGraphics, kPiecesCount> m_Pieces;
    std::array<Core::C2DPoint, kPiecesCount> m_Positions{};
    std::array<Core::C2DSize, kPiecesCount> m_Sizes{};
    int m_EdgeDrawMode = kTileEdges;
};

} // namespace Vantry::DataModel::GUIWidgets
