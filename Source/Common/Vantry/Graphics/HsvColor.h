#pragma once

// HSV colours on a 255 scale: hue in sectors of 60 degrees (0 <= hue < 6; 0 red, 2 green,
// 4 blue), saturation 0..1, value 0..255; ranges between two of them interpolated as plain
// numbers (hue 5.5 to 0.5 passes through green, not red).

#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::Graphics {

struct HsvRange
{
    // Black to white.
    HsvRange() = default;
    ~HsvRange() {}

    double startHue = 0;
    double startSaturation = 0;
    double startValue = 0;
    double endHue = 0;
    double endSaturation = 0;
    double endValue = 255;
};

// Sets the start colour.
void RgbToHsv(HsvRange& range, const RGBColor& color);
// Sets the end colour.
void RgbToHsvEnd(HsvRange& range, const RGBColor& color);
// Components truncated toward zero; a hue outside sectors 0 to 5 leaves the output unchanged.
void HsvToRgb(RGBColor& out, double hue, double saturation, double value);
// start + (end - start) * t of each component, t clamped to [0, 1] (NaN as 0).
void InterpolateHsv(const HsvRange& range, RGBColor& out, double t);
// The same interpolation as components 0..1, not truncated.
void HsvToGray(const HsvRange& range, double& red, double& green, double& blue, double t);

} // namespace Vantry::Graphics
