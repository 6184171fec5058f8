#pragma once

// Checks over pictures of the "analyser-skin" scene's layout.

#include "Support/SceneChecks.h"
#include "Support/SkinAnalyserScene.h"

#include <algorithm>
#include <cstdint>

namespace SkinAnalyserScene {

// The column of the graph where a curve reaches highest.
inline int PeakColumn(cairo_surface_t* picture, double scale)
{
    int best = -1;
    int bestRow = 1 << 30;
    for (int x = 0; x < kGraphWidth; ++x)
        for (int y = 0; y < kGraphHeight && y < bestRow; ++y)
        {
            const std::uint32_t rgb = SceneChecks::PointColor(picture, scale, kGraphLeft + x, y);
            const int r = static_cast<int>((rgb >> 16) & 0xFF);
            const int g = static_cast<int>((rgb >> 8) & 0xFF);
            const int b = static_cast<int>(rgb & 0xFF);
            // A curve's colour, not the grey of the ground and the grid.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60)
            {
                bestRow = y;
                best = x;
            }
        }
    return best;
}

} // namespace SkinAnalyserScene
