#include "Vantry/Audio/DSP/TFFTAnalyzer.h"

namespace Vantry::Audio::DSP {

// The analyser of the system: float input, double computation, constrained-spline spectra.
template class TFFTAnalyzer<float, double, Core::CDoubleSplineLookupTable>;

} // namespace Vantry::Audio::DSP
