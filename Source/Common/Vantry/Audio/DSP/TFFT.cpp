#include "Vantry/Audio/DSP/TFFT.h"

#include <cmath>

namespace Vantry::Audio::DSP {

void TFFT::SetCount(int n)
{
    if (n < 0)
        n = 0;
    if (n == m_size)
        return;
    m_size = n;
    // Single-precision root, as the tables were always sized; RealFFT uses at most
    // 2 + sqrt(n / 2) entries.
    m_ip.SetSize(static_cast<int>(std::sqrt(static_cast<float>(n))) + 2, true);
    m_w.SetSize(n, true);
    m_ip[0] = 0;
}

} // namespace Vantry::Audio::DSP
