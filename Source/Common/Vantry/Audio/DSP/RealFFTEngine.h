#pragma once

// The real FFT's kernels and tables, compiled once per instruction set (RealFFT.cpp,
// RealFFTAvx2.cpp); every definition has internal linkage. Both builds perform the same
// operations in the same order and give identical results.

#include <cmath>
#include <cstring>
#include <numbers>

// Two-point vectors pass by value between inlined helpers; their ABI never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Vantry::Audio::DSP {

namespace {

// One complex number {re, im} in a two-lane vector.
typedef double Cx __attribute__((vector_size(16)));
typedef long long CxBits __attribute__((vector_size(16)));

// One or two points from or to memory of any alignment.
template <class V = Cx>
inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
inline void Store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Cx Flip(Cx v, CxBits mask) { return reinterpret_cast<Cx>(reinterpret_cast<CxBits>(v) ^ mask); }

constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);

inline Cx Conj(Cx v) { return Flip(v, CxBits{0, kSign}); }

// v * i and v * -i.
inline Cx TimesI(Cx v) { return Flip(__builtin_shufflevector(v, v, 1, 0), CxBits{kSign, 0}); }
inline Cx TimesMinusI(Cx v) { return Flip(__builtin_shufflevector(v, v, 1, 0), CxBits{0, kSign}); }

inline Cx Mul(Cx a, Cx b)
{
    return a * __builtin_shufflevector(b, b, 0, 0) + TimesI(a) * __builtin_shufflevector(b, b, 1, 1);
}

inline Cx MulConj(Cx a, Cx b)
{
    return a * __builtin_shufflevector(b, b, 0, 0) - TimesI(a) * __builtin_shufflevector(b, b, 1, 1);
}

// The complex transform's kernel is e^(+2 pi i jk / m) forward and e^(-2 pi i jk / m) backward.
template <bool Forward>
struct TDirection
{
    static Cx Rotate(Cx v) { return Forward ? TimesI(v) : TimesMinusI(v); }
    static Cx Twiddle(Cx v, Cx w) { return Forward ? Mul(v, w) : MulConj(v, w); }
};

// The complex transform works on m interleaved points; its twiddle table holds
// e^(2 pi i k / m) for 0 <= k < m/4 (the first quadrant), the rest follows by rotation.
struct SContext
{
    const double* twiddles;
};

template <bool Forward>
inline void Leaf4(double* x)
{
    using D = TDirection<Forward>;
    const Cx a = Load(x), b = Load(x + 2), c = Load(x + 4), d = Load(x + 6);
    const Cx t0 = a + c, t1 = a - c, t2 = b + d, t3 = D::Rotate(b - d);
    Store(x, t0 + t2);
    Store(x + 2, t0 - t2);
    Store(x + 4, t1 + t3);
    Store(x + 6, t1 - t3);
}

// One split-radix step on the points j, j + q, j + 2q, j + 3q: the first two become the
// inputs of the half-length transform, the last two those of the quarter-length ones.
template <bool Forward>
inline void Butterfly(double* x0, double* x1, double* x2, double* x3, Cx w1, Cx w3)
{
    using D = TDirection<Forward>;
    const Cx a = Load(x0), b = Load(x1), c = Load(x2), d = Load(x3);
    Store(x0, a + c);
    Store(x1, b + d);
    const Cx t1 = a - c;
    const Cx t2 = D::Rotate(b - d);
    Store(x2, D::Twiddle(t1 + t2, w1));
    Store(x3, D::Twiddle(t1 - t2, w3));
}

// Two points {re, im, re, im}: two butterflies at a time.
typedef double Cx2 __attribute__((vector_size(32)));
typedef long long Cx2Bits __attribute__((vector_size(32)));

inline Cx2 Join(Cx a, Cx b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3); }

inline Cx2 Flip2(const Cx2& v, const Cx2Bits& mask) { return reinterpret_cast<Cx2>(reinterpret_cast<Cx2Bits>(v) ^ mask); }

inline Cx2 TimesI2(const Cx2& v) { return Flip2(__builtin_shufflevector(v, v, 1, 0, 3, 2), Cx2Bits{kSign, 0, kSign, 0}); }
inline Cx2 TimesMinusI2(const Cx2& v) { return Flip2(__builtin_shufflevector(v, v, 1, 0, 3, 2), Cx2Bits{0, kSign, 0, kSign}); }
inline Cx2 Conj2(const Cx2& v) { return Flip2(v, Cx2Bits{0, kSign, 0, kSign}); }
// {p, q} -> {q, p}
inline Cx2 SwapPoints2(const Cx2& v) { return __builtin_shufflevector(v, v, 2, 3, 0, 1); }

template <bool Forward>
inline Cx2 Twiddle2(const Cx2& v, const Cx2& w)
{
    const Cx2 re = v * __builtin_shufflevector(w, w, 0, 0, 2, 2);
    const Cx2 im = TimesI2(v) * __builtin_shufflevector(w, w, 1, 1, 3, 3);
    return Forward ? re + im : re - im;
}

template <bool Forward>
inline void Butterfly2(double* x0, double* x1, double* x2, double* x3, const Cx2& w1, const Cx2& w3)
{
    const Cx2 a = Load<Cx2>(x0), b = Load<Cx2>(x1), c = Load<Cx2>(x2), d = Load<Cx2>(x3);
    Store(x0, a + c);
    Store(x1, b + d);
    const Cx2 t1 = a - c;
    const Cx2 t2 = Forward ? TimesI2(b - d) : TimesMinusI2(b - d);
    Store(x2, Twiddle2<Forward>(t1 + t2, w1));
    Store(x3, Twiddle2<Forward>(t1 - t2, w3));
}

// e^(2 pi i e / m) for an exponent in quadrant Q, from the table entry of e - Q m/4.
template <int Q>
inline Cx Rotated(Cx w)
{
    if constexpr (Q == 0)
        return w;
    else if constexpr (Q == 1)
        return TimesI(w);
    else
        return -w;
}

// Butterflies j = begin .. end-1 of a step whose second twiddle lies in quadrant Q.
template <bool Forward, int Q>
__attribute__((always_inline)) inline void StepRange(double* x, int q, int s, const double* t, int begin, int end)
{
    double* x1 = x + 2 * q;
    double* x2 = x + 4 * q;
    double* x3 = x + 6 * q;
    const double* t3 = t - Q * q * s * 2; // the table entry of 3js - Q m/4 at t3 + 6js
    int j = begin;
    for (; j + 1 < end; j += 2)
    {
        const Cx2 w1 = s == 1 ? Load<Cx2>(t + 2 * j) : Join(Load(t + 2 * j * s), Load(t + 2 * (j + 1) * s));
        const Cx2 w3 = Join(Rotated<Q>(Load(t3 + 6 * j * s)), Rotated<Q>(Load(t3 + 6 * (j + 1) * s)));
        Butterfly2<Forward>(x + 2 * j, x1 + 2 * j, x2 + 2 * j, x3 + 2 * j, w1, w3);
    }
    if (j < end)
        Butterfly<Forward>(x + 2 * j, x1 + 2 * j, x2 + 2 * j, x3 + 2 * j, Load(t + 2 * j * s),
                           Rotated<Q>(Load(t3 + 6 * j * s)));
}

// The split-radix steps of one l-point transform at x (twiddle stride s = m / l) over
// j = 0 .. q-1, q = l / 4. The exponent 3js of the second twiddle crosses into the second
// quadrant at j = q/3 and into the third at j = 2q/3.
template <bool Forward>
__attribute__((always_inline)) inline void SplitRadixStep(double* x, int q, int s, const SContext& context)
{
    const int j1 = (q + 2) / 3;
    const int j2 = (2 * q + 2) / 3;
    StepRange<Forward, 0>(x, q, s, context.twiddles, 0, j1);
    StepRange<Forward, 1>(x, q, s, context.twiddles, j1, j2);
    StepRange<Forward, 2>(x, q, s, context.twiddles, j2, q);
}

// Transforms of fixed small length, unrolled by the compiler.
template <bool Forward, int L>
__attribute__((always_inline)) inline void SplitRadixFixed(double* x, int s, const SContext& context)
{
    if constexpr (L == 2)
    {
        const Cx a = Load(x), b = Load(x + 2);
        Store(x, a + b);
        Store(x + 2, a - b);
    }
    else if constexpr (L == 4)
        Leaf4<Forward>(x);
    else if constexpr (L > 4)
    {
        SplitRadixStep<Forward>(x, L / 4, s, context);
        SplitRadixFixed<Forward, L / 2>(x, 2 * s, context);
        SplitRadixFixed<Forward, L / 4>(x + L, 4 * s, context);
        SplitRadixFixed<Forward, L / 4>(x + L + L / 2, 4 * s, context);
    }
}

template <bool Forward>
__attribute__((noinline)) void SplitRadix16(double* x, int s, const SContext& context)
{
    SplitRadixFixed<Forward, 16>(x, s, context);
}

template <bool Forward>
__attribute__((noinline)) void SplitRadix32(double* x, int s, const SContext& context)
{
    SplitRadixFixed<Forward, 32>(x, s, context);
}

// Decimation in frequency over l points at x with twiddle stride s = m / l; the output is
// in bit-reversed order.
template <bool Forward>
void SplitRadix(double* x, int l, int s, const SContext& context)
{
    switch (l)
    {
    case 1:
        return;
    case 2:
        SplitRadixFixed<Forward, 2>(x, s, context);
        return;
    case 4:
        SplitRadixFixed<Forward, 4>(x, s, context);
        return;
    case 8:
        SplitRadixFixed<Forward, 8>(x, s, context);
        return;
    case 16:
        SplitRadix16<Forward>(x, s, context);
        return;
    case 32:
        SplitRadix32<Forward>(x, s, context);
        return;
    default:
        break;
    }
    const int q = l / 4;
    SplitRadixStep<Forward>(x, q, s, context);
    SplitRadix<Forward>(x, 2 * q, 2 * s, context);
    SplitRadix<Forward>(x + 4 * q, q, 4 * s, context);
    SplitRadix<Forward>(x + 6 * q, q, 4 * s, context);
}

inline void SwapPoints(double* a, int j, int k)
{
    const Cx v = Load(a + 2 * j);
    Store(a + 2 * j, Load(a + 2 * k));
    Store(a + 2 * k, v);
}

// Puts the m = 2^bits points of a into natural order; rev holds the bit reversals of
// half = bits / 2 bits. With j = (hi, mid, lo), hi and lo of half bits each and mid of
// bits % 2, the partner of j is (rev lo, mid, rev hi).
void BitReverse(double* a, int bits, const int* rev)
{
    const int half = bits / 2;
    const int h = 1 << half;
    const int mids = 1 << (bits % 2);
    const int hiShift = half + bits % 2;
    auto index = [&](int hi, int mid, int lo) { return (hi << hiShift) | (mid << half) | lo; };
    if (h < 4)
    {
        for (int mid = 0; mid < mids; ++mid)
            for (int hi = 0; hi < h; ++hi)
                for (int lo = 0; lo < h; ++lo)
                    if (hi < rev[lo])
                        SwapPoints(a, index(hi, mid, lo), index(rev[lo], mid, rev[hi]));
        return;
    }
    // In 4 x 4 tiles: rows hb + u h/4 (u = 0..3) by columns 4 lb .. 4 lb + 3, whose partners
    // fill the tile (rev(4 lb), rev(4 hb)), four points (one cache line) per row.
    const int tiles = h / 4;
    for (int mid = 0; mid < mids; ++mid)
        for (int hb = 0; hb < tiles; ++hb)
            for (int lb = 0; lb < tiles; ++lb)
            {
                const int partner = rev[4 * lb] * tiles + rev[4 * hb];
                const int self = hb * tiles + lb;
                if (partner < self)
                    continue;
                for (int u = 0; u < 4; ++u)
                {
                    const int hi = hb + u * tiles;
                    for (int t = 0; t < 4; ++t)
                    {
                        const int lo = 4 * lb + t;
                        if (partner != self || hi < rev[lo])
                            SwapPoints(a, index(hi, mid, lo), index(rev[lo], mid, rev[hi]));
                    }
                }
            }
}

int Log2(int m)
{
    int bits = 0;
    while ((1 << bits) < m)
        ++bits;
    return bits;
}

// Twiddles of the m-point complex transform into w[0 .. m/2 - 1] and the bit reversals of
// log2(m) / 2 bits into ip[2 ..].
void MakeComplexTables(int m, int* ip, double* w)
{
    const int quarter = m / 4;
    const double theta = 2.0 * std::numbers::pi / static_cast<double>(m);
    for (int k = 0; k <= quarter / 2 && k < quarter; ++k)
    {
        const double c = std::cos(theta * k);
        const double s = std::sin(theta * k);
        w[2 * k] = c;
        w[2 * k + 1] = s;
        if (k > 0)
        {
            w[2 * (quarter - k)] = s;
            w[2 * (quarter - k) + 1] = c;
        }
    }
    const int half = Log2(m) / 2;
    int* rev = ip + 2;
    for (int i = 0; i < (1 << half); ++i)
    {
        int r = 0;
        for (int b = 0; b < half; ++b)
            r |= ((i >> b) & 1) << (half - 1 - b);
        rev[i] = r;
    }
}

// c[j] = cos(2 pi j / n) / 2 for 0 < j < nc = n/4, so that c[nc - j] = sin(2 pi j / n) / 2;
// c[0] = cos(pi / 4).
void MakeCosineTable(int nc, double* c)
{
    const int nch = nc / 2;
    const double delta = (std::numbers::pi / 4.0) / static_cast<double>(nch);
    c[0] = std::cos(delta * nch);
    c[nch] = 0.5 * c[0];
    for (int j = 1; j < nch; ++j)
    {
        c[j] = 0.5 * std::cos(delta * j);
        c[nc - j] = 0.5 * std::sin(delta * j);
    }
}

// The pass between the m-point complex transform Z of the interleaved samples and the real
// spectrum X, over the pairs (k, m - k): with h = (1 + i e^(2 pi i k / n)) / 2 and
// D = Z[k] - conj(Z[m-k]), X[k] = Z[k] - hD and X[m-k] = Z[m-k] + conj(hD). The backward
// pass is the same with conj(h).
template <bool Forward>
void RealPass(int n, double* a, const double* c)
{
    const int m = n / 2;
    const int nc = n / 4;
    int k = 1;
    // Two pairs at a time: (k, k+1) with (m-k, m-k-1).
    for (; k + 1 < nc; k += 2)
    {
        double* p = a + 2 * k;
        double* q = a + 2 * (m - k - 1);
        const Cx2 zk = Load<Cx2>(p);
        const Cx2 zm = SwapPoints2(Load<Cx2>(q));
        const Cx2 d = zk - Conj2(zm);
        const Cx2 h = {0.5 - c[nc - k], c[k], 0.5 - c[nc - k - 1], c[k + 1]};
        const Cx2 y = Twiddle2<Forward>(d, h);
        Store(p, zk - y);
        Store(q, SwapPoints2(zm + Conj2(y)));
    }
    for (; k < nc; ++k)
    {
        double* p = a + 2 * k;
        double* q = a + 2 * (m - k);
        const Cx zk = Load(p);
        const Cx zm = Load(q);
        const Cx d = zk - Conj(zm);
        const Cx h = {0.5 - c[nc - k], c[k]};
        const Cx y = Forward ? Mul(d, h) : MulConj(d, h);
        Store(p, zk - y);
        Store(q, zm + Conj(y));
    }
}

template <bool Forward>
void ComplexFFT(int m, double* a, const int* ip, const double* w)
{
    const SContext context{w};
    SplitRadix<Forward>(a, m, 1, context);
    if (m >= 4)
        BitReverse(a, Log2(m), ip + 2);
}

// RealFFT of RealFFT.h.
inline void RealFFTEngine(int n, int sign, double* a, int* ip, double* w)
{
    if (n < 2 || (n & (n - 1)) != 0)
        return;
    const int m = n / 2;
    if (n != 4 * ip[0])
    {
        MakeComplexTables(m, ip, w);
        ip[0] = n / 4;
        ip[1] = 1;
    }
    const int nw = ip[0];
    if (n >= 8 && n != 4 * ip[1])
    {
        MakeCosineTable(n / 4, w + nw);
        ip[1] = n / 4;
    }
    const double* c = w + nw;
    if (sign >= 0)
    {
        ComplexFFT<true>(m, a, ip, w);
        if (n > 4)
            RealPass<true>(n, a, c);
        const double x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
            RealPass<false>(n, a, c);
        ComplexFFT<false>(m, a, ip, w);
    }
}

} // namespace

} // namespace Vantry::Audio::DSP

