/*
 * Converts counts, rates and opacities to bounded integers and guards the bitmap copy; both sample
 * helpers end in CapSamples, so its limits apply to them too.
 */
#include "Vantry/DataModel/GUIWidgets/ColorMapPixels.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>

namespace Vantry::DataModel::GUIWidgets::ColorMapPixels {

int CapSamples(double count, int lengthPixels)
{
    // Written as a negation so that NaN fails it as well.
    if (!(count > 0) || lengthPixels <= 0)
        return 0;
    // 100 pixels allow 400 samples, 5000 allow 16384. The limit is applied in double, so an
    // infinite count never reaches the int cast.
    const double cap = std::min(static_cast<double>(kMaxSamplesPerPixel) * lengthPixels, double(kMaxSamples));
    return static_cast<int>(std::min(std::trunc(count), cap));
}

int SamplesFromSteps(double steps, int lengthPixels)
{
    return CapSamples(steps + 0.5, lengthPixels);
}

int SamplesFromRate(int lengthPixels, float rate)
{
    if (!(std::isfinite(rate) && rate > 0))
        return 0;
    const float product = static_cast<float>(lengthPixels) * rate;
    return CapSamples(static_cast<double>(product), lengthPixels);
}

int AlphaByte(double opacity)
{
    // Rounds to nearest: 0.5 gives 128.
    const double alpha = opacity * 255 + 0.5;
    if (!(alpha > 0))
        return 0;
    return alpha >= 255 ? 255 : static_cast<int>(alpha);
}

void DrawStretched(Graphics::IDrawSurface& surface, Graphics::IBitmap& bitmap, const Core::C2DRectangle& source,
                   const Core::C2DRectangle& destination, double opacity)
{
    if (bitmap.GetPixels() == nullptr || source.IsEmpty() || destination.IsEmpty())
        return;
    Graphics::DrawBitmap(surface, bitmap, source, destination, 4, opacity);
}

} // namespace Vantry::DataModel::GUIWidgets::ColorMapPixels
