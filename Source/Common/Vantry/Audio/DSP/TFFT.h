#pragma once

#include "Vantry/Audio/DSP/RealFFT.h"
#include "Vantry/Containers/ICount.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"

namespace Vantry::Audio::DSP {

// Transform size and work tables of RealFFT: w (n entries, the first n/2 used) and ip
// (int(sqrt(n)) + 2 entries). ip[0] is the number of complex twiddle entries built in w
// (0: rebuild on the next transform), ip[1] the number of real-FFT cosine entries built
// after them, ip[2 ..] the bit-reversal table.
class TFFT : public virtual Containers::ICount
{
public:
    TFFT() = default;
    TFFT(const TFFT&) = default;
    TFFT& operator=(const TFFT&) = default;

    int GetCount() const override { return m_size; }
    ~TFFT() override = default;
    // A new size (a power of two) resizes the tables, keeping what fits, and marks them
    // for rebuilding; the same size keeps them. A negative size counts as 0.
    void SetCount(int n) override;

    int* GetIp() { return m_ip.GetData(); }
    const int* GetIp() const { return m_ip.GetData(); }
    double* GetW() { return m_w.GetData(); }
    const double* GetW() const { return m_w.GetData(); }

    // RealFFT of a[0 .. n-1] with this size and these tables.
    void Transform(int sign, double* a) { RealFFT(m_size, sign, a, GetIp(), GetW()); }

private:
    int m_size = 0;
    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_w;
    Core::TDynamicVector<int, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_ip;
};

} // namespace Vantry::Audio::DSP
