/*
 * Converts RGB colours to hue, saturation and value and back, and blends between the two ends of
 * an HsvRange. RgbToHsv and RgbToHsvEnd each fill one end and leave the other as it was; the
 * blends mix the components and pass the result to one sector table. That table works on any value
 * scale, so it serves both byte colours and fractions.
 */
#include "Vantry/Graphics/HsvColor.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cstdint>

namespace Vantry::Graphics {

namespace {

struct SHsv
{
    double hue = 0;
    double saturation = 0;
    double value = 0;
};

SHsv ToHsv(const RGBColor& color)
{
    const int r = color.red;
    const int g = color.green;
    const int b = color.blue;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    SHsv hsv;
    // Black leaves here with all zeros, before the division by max.
    if (max == 0)
        return hsv;
    hsv.value = max;
    hsv.saturation = double(max - min) / max;
    // Grays keep hue 0; the spread d would be zero below.
    if (max == min)
        return hsv;
    const double d = max - min;
    if (r == max)
        hsv.hue = (g - b) / d;
    else if (g == max)
        hsv.hue = (b - r) / d + 2;
    else
        hsv.hue = (r - g) / d + 4;
    // Reds leaning to blue come out negative: (255, 0, 128) gives -128 / 255 = -0.502, which
    // becomes 5.498.
    if (hsv.hue < 0)
        hsv.hue += 6;
    return hsv;
}

// The sector table; false (components untouched) for a hue outside sectors 0 to 5.
bool SectorToRgb(double h, double s, double v, double& r, double& g, double& b)
{
    // Grays ignore the hue, so even one outside the sectors succeeds.
    if (s == 0)
    {
        r = g = b = v;
        return true;
    }
    // (int)h is the sector; values at or beyond -1 and 6 (and NaN) fall outside 0 to 5.
    if (!(h > -1.0 && h < 6.0))
        return false;
    // p is the lowest component and d the spread up to v. Hue 1.5, saturation 1 and value 200 give
    // p = 0, d = 200 and the colour (100, 200, 0).
    const double p = (1 - s) * v;
    const double d = v - p;
    switch (static_cast<int>(h))
    {
    case 0:
        r = v, g = p + d * h, b = p;
        return true;
    case 1:
        r = p + d * (2 - h), g = v, b = p;
        return true;
    case 2:
        r = p, g = v, b = p + d * (h - 2);
        return true;
    case 3:
        r = p, g = p + d * (4 - h), b = v;
        return true;
    case 4:
        r = p + d * (h - 4), g = p, b = v;
        return true;
    case 5:
        r = v, g = p, b = p + d * (6 - h);
        return true;
    default:
        return false;
    }
}

std::uint8_t ToByte(double component)
{
    return static_cast<std::uint8_t>(SaturateToInt(component));
}

double ClampFraction(double t)
{
    // NaN fails the comparison and so becomes 0.
    return t > 0 ? std::min(t, 1.0) : 0.0;
}

SHsv Interpolate(const HsvRange& range, double t)
{
    t = ClampFraction(t);
    return SHsv{range.startHue + (range.endHue - range.startHue) * t,
                range.startSaturation + (range.endSaturation - range.startSaturation) * t,
                range.startValue + (range.endValue - range.startValue) * t};
}

} // namespace

void RgbToHsv(HsvRange& range, const RGBColor& color)
{
    const SHsv hsv = ToHsv(color);
    range.startHue = hsv.hue;
    range.startSaturation = hsv.saturation;
    range.startValue = hsv.value;
}

void RgbToHsvEnd(HsvRange& range, const RGBColor& color)
{
    const SHsv hsv = ToHsv(color);
    range.endHue = hsv.hue;
    range.endSaturation = hsv.saturation;
    range.endValue = hsv.value;
}

void HsvToRgb(RGBColor& out, double hue, double saturation, double value)
{
    double r = 0;
    double g = 0;
    double b = 0;
    if (SectorToRgb(hue, saturation, value, r, g, b))
        out = RGBColor{ToByte(r), ToByte(g), ToByte(b)};
}

void InterpolateHsv(const HsvRange& range, RGBColor& out, double t)
{
    const SHsv hsv = Interpolate(range, t);
    HsvToRgb(out, hsv.hue, hsv.saturation, hsv.value);
}

void HsvToGray(const HsvRange& range, double& red, double& green, double& blue, double t)
{
    const SHsv hsv = Interpolate(range, t);
    // The factor is 1/255, so value 51 becomes 0.2. A rejected hue leaves the caller's three
    // components as they were.
    SectorToRgb(hsv.hue, hsv.saturation, hsv.value * 0.00392156862745098, red, green, blue);
}

} // namespace Vantry::Graphics
