#pragma once

// Helpers of the image tests: pieces of bitmaps drawn through a recording surface, redraw
// counting and bitmaps of one grey level.

#include "GraphicsTestSupport.h"
#include "RecordingDrawSurface.h"

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Graphics/I2DGraphics.h"

#include <sstream>
#include <string>
#include <vector>

namespace GraphicsTest {

// One bitmap drawing: the destination (translation), the source offset, the clipped size and
// the alpha (-1 for a plain paint).
struct SDrawnPiece
{
    double dx = 0;
    double dy = 0;
    double sx = 0;
    double sy = 0;
    double width = 0;
    double height = 0;
    double alpha = -1;

    bool operator==(const SDrawnPiece& other) const = default;
};

inline std::ostream& operator<<(std::ostream& stream, const SDrawnPiece& p)
{
    return stream << "{" << p.dx << ", " << p.dy << ", " << p.sx << ", " << p.sy << ", " << p.width << ", "
                  << p.height << ", " << p.alpha << "}";
}

// The bitmap pieces recorded, in drawing order.
inline std::vector<SDrawnPiece> DrawnPieces(const RecordingDrawSurface& surface)
{
    std::vector<SDrawnPiece> pieces;
    SDrawnPiece current;
    for (const std::string& call : surface.calls)
    {
        std::istringstream words(call);
        std::string name;
        words >> name;
        if (name == "Translate")
            words >> current.dx >> current.dy;
        else if (name == "Source.SetBitmap" || name == "Source.SetBitmapPart")
            words >> current.sx >> current.sy;
        else if (name == "Rectangle")
        {
            double x = 0;
            double y = 0;
            words >> x >> y >> current.width >> current.height;
        }
        else if (name == "Paint" || name == "PaintWithAlpha")
        {
            current.alpha = -1;
            if (name == "PaintWithAlpha")
                words >> current.alpha;
            pieces.push_back(current);
            current = SDrawnPiece();
        }
    }
    return pieces;
}

// Counts the redraw events of a drawable and keeps the last rectangle.
class CRedrawCounter
{
public:
    explicit CRedrawCounter(Vantry::Graphics::I2DGraphics& graphics)
        : m_Graphics(graphics), m_Listener(this, &CRedrawCounter::OnRedraw)
    {
        m_Graphics.GetRedrawEvent().AddListener(&m_Listener);
    }
    ~CRedrawCounter() { m_Graphics.GetRedrawEvent().RemoveAllListeners(&m_Listener); }
    CRedrawCounter(const CRedrawCounter&) = delete;
    CRedrawCounter& operator=(const CRedrawCounter&) = delete;

    int count = 0;
    Vantry::Core::C2DRectangle last;

private:
    void OnRedraw(const Vantry::Core::C2DRectangle& rectangle)
    {
        ++count;
        last = rectangle;
    }

    Vantry::Graphics::I2DGraphics& m_Graphics;
    Vantry::Core::TArgCommand<CRedrawCounter, const Vantry::Core::C2DRectangle&> m_Listener;
};

// An opaque 32-bit bitmap of one grey level.
inline std::unique_ptr<Vantry::Graphics::CDIBBitmap> NewGreyBitmap(int width, int height, unsigned level)
{
    return NewFilledBitmap(width, height, Pixel{level, level, level, 255});
}

} // namespace GraphicsTest
