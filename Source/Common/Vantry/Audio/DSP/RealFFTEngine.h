#pragma once

// The real FFT's kernels and tables, compiled once per instruction set (RealFFT.cpp,
// RealFFTAvx2.cpp, RealFFTAvx512.cpp); every definition has internal linkage.
// Each build must read this header itself, inside its own #pragma GCC target region: a source
// that includes it for another instruction set is never compiled in a batch with other sources
// (cmake/Vantry.cmake keeps such sources out of the unity batches), since after an earlier
// include (#pragma once) the engine would silently be built for the first target only.
//
// How the transform is organised. The n real samples are taken as m = n/2 interleaved
// complex points and transformed by a complex FFT, decimation in frequency, in place:
// - Radix-4 passes, depth first: one pass over l points (l > 64) does two radix-2 levels
//   at once and leaves four independent l/4-point transforms, each done whole before the
//   next, so that the smaller ones run in cache. Twiddles come from the quarter-circle
//   table in w (e^(2 pi i k / m), k < m/4) and are rotated into the quadrant they belong
//   to; the loop is split where an exponent crosses a quadrant.
// - Leaves of 64 points and less: split radix, unrolled at compile time, with twiddles
//   that are compile-time constants (no table loads).
// - The output is in bit-reversed order; one pass of 4 x 4 tile swaps puts it in natural
//   order.
// - The real pass then turns the complex spectrum into the real one (RealPass).
// The backward transform runs the real pass first and the complex FFT with conjugate
// twiddles. Complex products use fused multiply-add (fmaddsub) where the build has it; the
// butterflies and the real pass take P points per vector: one in the portable build (a
// two-double vector), two in the AVX2 build, four in the AVX-512 one. Builds may therefore
// differ in the last bits; each meets the same bound against a long-double DFT.

#include "Vantry/Audio/DSP/RealFFTEngineHeaders.h"

// Vectors pass by value between inlined helpers; their ABI never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Vantry::Audio::DSP {

namespace {

// One vector from or to memory of any alignment.
template <class V>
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

typedef double Vec1 __attribute__((vector_size(16)));
typedef double Vec2 __attribute__((vector_size(32)));
typedef double Vec4 __attribute__((vector_size(64)));
typedef long long Bits1 __attribute__((vector_size(16)));
typedef long long Bits2 __attribute__((vector_size(32)));
typedef long long Bits4 __attribute__((vector_size(64)));

// P complex numbers {re, im, re, im, ...} in one vector.
template <int P>
struct TPoints
{
    static_assert(P == 1 || P == 2 || P == 4);
    using V = std::conditional_t<P == 1, Vec1, std::conditional_t<P == 2, Vec2, Vec4>>;
    using Bits = std::conditional_t<P == 1, Bits1, std::conditional_t<P == 2, Bits2, Bits4>>;

    // Every point {re, im} becomes {part A, part B} (0 the real part, 1 the imaginary one).
    template <int A, int B>
    static V Parts(const V& v)
    {
        if constexpr (P == 1)
            return __builtin_shufflevector(v, v, A, B);
        else if constexpr (P == 2)
            return __builtin_shufflevector(v, v, A, B, 2 + A, 2 + B);
        else
            return __builtin_shufflevector(v, v, A, B, 2 + A, 2 + B, 4 + A, 4 + B, 6 + A, 6 + B);
    }
    static V Swap(const V& v) { return Parts<1, 0>(v); }
    static V DupRe(const V& v) { return Parts<0, 0>(v); }
    static V DupIm(const V& v) { return Parts<1, 1>(v); }

    // The points in reverse order.
    static V Reverse(const V& v)
    {
        if constexpr (P == 1)
            return v;
        else if constexpr (P == 2)
            return __builtin_shufflevector(v, v, 2, 3, 0, 1);
        else
            return __builtin_shufflevector(v, v, 6, 7, 4, 5, 2, 3, 0, 1);
    }

    // {c[0], c[0], c[1], c[1], ..} from P doubles at c, or the same from the last down.
    template <bool Reversed>
    static V Spread(const double* c)
    {
        if constexpr (P == 1)
            return V{c[0], c[0]};
        else if constexpr (P == 2)
        {
            const Vec1 v = Load<Vec1>(c);
            return Reversed ? __builtin_shufflevector(v, v, 1, 1, 0, 0) : __builtin_shufflevector(v, v, 0, 0, 1, 1);
        }
        else
        {
            const Vec2 v = Load<Vec2>(c);
            return Reversed ? __builtin_shufflevector(v, v, 3, 3, 2, 2, 1, 1, 0, 0)
                            : __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3);
        }
    }

    // The sign bit in the real (Lane 0) or the imaginary (Lane 1) part of every point.
    template <int Lane>
    static V FlipSign(const V& v)
    {
        Bits mask{};
        for (int k = Lane; k < 2 * P; k += 2)
            mask[k] = static_cast<long long>(0x8000000000000000ULL);
        return reinterpret_cast<V>(reinterpret_cast<Bits>(v) ^ mask);
    }

    // a * b - c in the real parts, a * b + c in the imaginary ones.
    static V MulAddSub(const V& a, const V& b, const V& c)
    {
#if defined(__FMA__)
        if constexpr (P == 1)
            return reinterpret_cast<V>(_mm_fmaddsub_pd(reinterpret_cast<__m128d>(a), reinterpret_cast<__m128d>(b),
                                                       reinterpret_cast<__m128d>(c)));
        else if constexpr (P == 2)
            return reinterpret_cast<V>(_mm256_fmaddsub_pd(reinterpret_cast<__m256d>(a),
                                                          reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(c)));
#if defined(__AVX512F__)
        else
            return reinterpret_cast<V>(_mm512_fmaddsub_pd(reinterpret_cast<__m512d>(a),
                                                          reinterpret_cast<__m512d>(b), reinterpret_cast<__m512d>(c)));
#endif
#endif
        return a * b + FlipSign<0>(c);
    }

    // v * i^(+1) forward, v * i^(-1) backward.
    template <bool Forward>
    static V Rotate(const V& v)
    {
        return FlipSign<Forward ? 0 : 1>(Swap(v));
    }

    // v * w forward, v * conj(w) backward, for w split into {re, re} and {im, im}.
    template <bool Forward>
    static V Twiddle(const V& v, const V& wRe, const V& wIm)
    {
        return MulAddSub(v, wRe, Swap(v) * (Forward ? wIm : -wIm));
    }

    template <bool Forward>
    static V Twiddle(const V& v, const V& w)
    {
        return Twiddle<Forward>(v, DupRe(w), DupIm(w));
    }
};

using TCx = TPoints<1>;
using TCx2 = TPoints<2>;
using Cx = TCx::V;
using Cx2 = TCx2::V;

// P table points stride points apart.
template <int P>
__attribute__((always_inline)) inline typename TPoints<P>::V Gather(const double* p, int stride)
{
    if constexpr (P == 1)
        return Load<Cx>(p);
    else
    {
        const auto low = Gather<P / 2>(p, stride);
        const auto high = Gather<P / 2>(p + P * stride, stride);
        if constexpr (P == 2)
            return __builtin_shufflevector(low, high, 0, 1, 2, 3);
        else
            return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

// ---------------------------------------------------------------------------------------
// Leaves: split radix over L <= 64 points with constant twiddles, up to P points per vector.

// cos and sin of 2 pi k / L at compile time: the quadrant is split off exactly, the rest
// (below pi/2) goes through a long-double Taylor series, then rounds to double.
struct SUnit
{
    double re;
    double im;
};

constexpr SUnit UnitRoot(int k, int l)
{
    k %= l;
    const int quadrant = 4 * k / l;
    const long double x = std::numbers::pi_v<long double> / 2 * (4 * k - quadrant * l) / l;
    long double c = 0, s = 0, term = 1;
    for (int i = 0; i < 30; ++i)
    {
        // term = x^i / i!
        if (i % 4 == 0)
            c += term;
        else if (i % 4 == 1)
            s += term;
        else if (i % 4 == 2)
            c -= term;
        else
            s -= term;
        term = term * x / (i + 1);
    }
    const long double re[4] = {c, -s, -c, s};
    const long double im[4] = {s, c, -s, -c};
    return {static_cast<double>(re[quadrant]), static_cast<double>(im[quadrant])};
}

// Twiddles e^(2 pi i kj / L) for the P points from J on, split into real and imaginary
// parts.
template <int L, int K, int J, int P>
struct TLeafTwiddle
{
    using V = typename TPoints<P>::V;
    static constexpr double Part(int lane, bool imaginary)
    {
        const SUnit u = UnitRoot(K * (J + lane / 2), L);
        return imaginary ? u.im : u.re;
    }
    template <int... Lane>
    static constexpr V Make(bool imaginary, std::integer_sequence<int, Lane...>)
    {
        return V{Part(Lane, imaginary)...};
    }
    static constexpr V re = Make(false, std::make_integer_sequence<int, 2 * P>{});
    static constexpr V im = Make(true, std::make_integer_sequence<int, 2 * P>{});
};

// One split-radix step on the points j, j + q, j + 2q, j + 3q for the P values of j from J
// on: the first two become the inputs of the half-length transform, the last two those of
// the quarter-length ones.
template <bool Forward, int L, int J, int P>
__attribute__((always_inline)) inline void LeafGroup(double* x)
{
    using T = TPoints<P>;
    using V = typename T::V;
    using W1 = TLeafTwiddle<L, 1, J, P>;
    using W3 = TLeafTwiddle<L, 3, J, P>;
    constexpr int q = L / 4;
    double* x0 = x + 2 * J;
    const V a = Load<V>(x0), b = Load<V>(x0 + 2 * q), c = Load<V>(x0 + 4 * q), d = Load<V>(x0 + 6 * q);
    Store(x0, a + c);
    Store(x0 + 2 * q, b + d);
    const V t1 = a - c;
    const V t2 = T::template Rotate<Forward>(b - d);
    Store(x0 + 4 * q, T::template Twiddle<Forward>(t1 + t2, W1::re, W1::im));
    Store(x0 + 6 * q, T::template Twiddle<Forward>(t1 - t2, W3::re, W3::im));
}

template <bool Forward, int L, int P>
__attribute__((always_inline)) inline void Leaf(double* x)
{
    if constexpr (L == 2)
    {
        const Cx a = Load<Cx>(x), b = Load<Cx>(x + 2);
        Store(x, a + b);
        Store(x + 2, a - b);
    }
    else if constexpr (L == 4)
    {
        const Cx a = Load<Cx>(x), b = Load<Cx>(x + 2), c = Load<Cx>(x + 4), d = Load<Cx>(x + 6);
        const Cx t0 = a + c, t1 = a - c, t2 = b + d, t3 = TCx::Rotate<Forward>(b - d);
        Store(x, t0 + t2);
        Store(x + 2, t0 - t2);
        Store(x + 4, t1 + t3);
        Store(x + 6, t1 - t3);
    }
    else if constexpr (L > 4)
    {
        constexpr int group = P < L / 4 ? P : L / 4;
        [x]<int... J>(std::integer_sequence<int, J...>)
        { (LeafGroup<Forward, L, group * J, group>(x), ...); }(std::make_integer_sequence<int, L / 4 / group>{});
        Leaf<Forward, L / 2, P>(x);
        Leaf<Forward, L / 4, P>(x + L);
        Leaf<Forward, L / 4, P>(x + L + L / 2);
    }
}

template <bool Forward, int L, int P>
__attribute__((noinline)) void LeafCall(double* x)
{
    Leaf<Forward, L, P>(x);
}

// ---------------------------------------------------------------------------------------
// Radix-4 passes.

// e^(2 pi i e / m) for an exponent in quadrant Q, from the table entry of e - Q m/4.
template <int P, int Q>
inline typename TPoints<P>::V Rotated(const typename TPoints<P>::V& w)
{
    if constexpr (Q == 0)
        return w;
    else if constexpr (Q == 1)
        return TPoints<P>::template Rotate<true>(w);
    else
        return -w;
}

// Radix-4 butterflies j = begin .. end-1 over the l = 4q points at x with twiddle stride s,
// P at a time (the rest one at a time), where the exponent 2js lies in quadrant Q2 and
// 3js in Q3. Outputs go where two radix-2 levels would put them: x[j] the sum, x[q + j]
// the second half of the even part, x[2q + j] and x[3q + j] the odd ones.
template <bool Forward, int P, int Q2, int Q3>
__attribute__((always_inline)) inline void Radix4Range(double* x, int q, int s, const double* t, int begin, int end)
{
    using T = TPoints<P>;
    using V = typename T::V;
    const double* t2 = t - Q2 * q * s * 2; // the table entry of 2js - Q2 m/4 at t2 + 4js
    const double* t3 = t - Q3 * q * s * 2; // the table entry of 3js - Q3 m/4 at t3 + 6js
    int j = begin;
    for (; j + P <= end; j += P)
    {
        double* x0 = x + 2 * j;
        const V a = Load<V>(x0), b = Load<V>(x0 + 2 * q), c = Load<V>(x0 + 4 * q), d = Load<V>(x0 + 6 * q);
        const V w1 = s == 1 ? Load<V>(t + 2 * j) : Gather<P>(t + 2 * j * s, s);
        const V w2 = Rotated<P, Q2>(Gather<P>(t2 + 4 * j * s, 2 * s));
        const V w3 = Rotated<P, Q3>(Gather<P>(t3 + 6 * j * s, 3 * s));
        const V t0 = a + c, t1 = a - c, u0 = b + d, u1 = T::template Rotate<Forward>(b - d);
        Store(x0, t0 + u0);
        Store(x0 + 2 * q, T::template Twiddle<Forward>(t0 - u0, w2));
        Store(x0 + 4 * q, T::template Twiddle<Forward>(t1 + u1, w1));
        Store(x0 + 6 * q, T::template Twiddle<Forward>(t1 - u1, w3));
    }
    if constexpr (P > 1)
        if (j < end)
            Radix4Range<Forward, 1, Q2, Q3>(x, q, s, t, j, end);
}

// Decimation in frequency over l points at x with twiddle stride s = m / l; the output is
// in bit-reversed order.
template <bool Forward, int P>
void Transform(double* x, int l, int s, const double* twiddles)
{
    switch (l)
    {
    case 1:
        return;
    case 2:
        return Leaf<Forward, 2, P>(x);
    case 4:
        return Leaf<Forward, 4, P>(x);
    case 8:
        return Leaf<Forward, 8, P>(x);
    case 16:
        return LeafCall<Forward, 16, P>(x);
    case 32:
        return LeafCall<Forward, 32, P>(x);
    case 64:
        return LeafCall<Forward, 64, P>(x);
    default:
        break;
    }
    // 2js crosses into the second quadrant at j = q/2, 3js at j = q/3 and 2q/3.
    const int q = l / 4;
    const int third = (q + 2) / 3;
    const int twoThirds = (2 * q + 2) / 3;
    Radix4Range<Forward, P, 0, 0>(x, q, s, twiddles, 0, third);
    Radix4Range<Forward, P, 0, 1>(x, q, s, twiddles, third, q / 2);
    Radix4Range<Forward, P, 1, 1>(x, q, s, twiddles, q / 2, twoThirds);
    Radix4Range<Forward, P, 1, 2>(x, q, s, twiddles, twoThirds, q);
    for (int k = 0; k < 4; ++k)
        Transform<Forward, P>(x + 2 * k * q, q, 4 * s, twiddles);
}

// ---------------------------------------------------------------------------------------
// Bit reversal and tables.

inline void SwapPoints(double* a, int j, int k)
{
    const Cx v = Load<Cx>(a + 2 * j);
    Store(a + 2 * j, Load<Cx>(a + 2 * k));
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
    // In 4 x 4 tiles: rows hb + u h/4 (u = 0..3) by columns 4 lb .. 4 lb + 3 (four points,
    // one cache line, per row). The partner of the point in row u, column t is in row rev2 t,
    // column rev2 u of the tile (rev(4 lb), rev(4 hb)), rev2 reversing two bits: the tiles
    // swap, each transposed with its rows and columns in the order 0, 2, 1, 3. The column
    // blocks go in bit-reversed order, so that the partner tiles come row after row.
    const int tiles = h / 4;
    const int rowStride = 2 * (tiles << hiShift);
    auto load = [&](int row, int mid, int column, Cx2* lo, Cx2* hi)
    {
        for (int u = 0; u < 4; ++u)
        {
            const double* p = a + 2 * index(row, mid, column) + u * rowStride;
            lo[u] = Load<Cx2>(p);
            hi[u] = Load<Cx2>(p + 4);
        }
    };
    // Row v of the new tile: column rev2 v of rows 0, 2, 1, 3.
    auto store = [&](int row, int mid, int column, const Cx2* lo, const Cx2* hi)
    {
        double* p = a + 2 * index(row, mid, column);
        const Cx2* const halves[4] = {lo, hi, lo, hi};
        for (int v = 0; v < 4; ++v, p += rowStride)
        {
            const Cx2* x = halves[v];
            if (v < 2)
            {
                Store(p, __builtin_shufflevector(x[0], x[2], 0, 1, 4, 5));
                Store(p + 4, __builtin_shufflevector(x[1], x[3], 0, 1, 4, 5));
            }
            else
            {
                Store(p, __builtin_shufflevector(x[0], x[2], 2, 3, 6, 7));
                Store(p + 4, __builtin_shufflevector(x[1], x[3], 2, 3, 6, 7));
            }
        }
    };
    for (int mid = 0; mid < mids; ++mid)
        for (int hb = 0; hb < tiles; ++hb)
            for (int pb = 0; pb < tiles; ++pb)
            {
                const int lb = rev[4 * pb], plb = rev[4 * hb];
                if (pb * tiles + plb < hb * tiles + lb)
                    continue;
                Cx2 selfLo[4], selfHi[4], partnerLo[4], partnerHi[4];
                load(hb, mid, 4 * lb, selfLo, selfHi);
                load(pb, mid, 4 * plb, partnerLo, partnerHi);
                store(pb, mid, 4 * plb, selfLo, selfHi);
                store(hb, mid, 4 * lb, partnerLo, partnerHi);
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
// Pairs k, k+1, .. with m-k, m-k-1, .., P of each at a time, then the rest one at a time.
template <bool Forward, int P>
void RealPass(int n, double* a, const double* c, int k = 1)
{
    using T = TPoints<P>;
    using V = typename T::V;
    const int m = n / 2;
    const int nc = n / 4;
    for (; k + P <= nc; k += P)
    {
        double* p = a + 2 * k;
        double* q = a + 2 * (m - k - P + 1);
        const V zk = Load<V>(p);
        const V zm = T::Reverse(Load<V>(q));
        const V d = zk - T::template FlipSign<1>(zm);
        // h[k + j] = 1/2 - c[nc - k - j] + i c[k + j]
        const V hRe = 0.5 - T::template Spread<true>(c + nc - k - P + 1);
        const V hIm = T::template Spread<false>(c + k);
        const V y = T::template Twiddle<Forward>(d, hRe, hIm);
        Store(p, zk - y);
        Store(q, T::Reverse(zm + T::template FlipSign<1>(y)));
    }
    if constexpr (P > 1)
        RealPass<Forward, 1>(n, a, c, k);
}

template <bool Forward, int P>
void ComplexFFT(int m, double* a, const int* ip, const double* w)
{
    Transform<Forward, P>(a, m, 1, w);
    if (m >= 4)
        BitReverse(a, Log2(m), ip + 2);
}

// RealFFT of RealFFT.h, with up to P points per vector.
template <int P>
void RealFFTEngine(int n, int sign, double* a, int* ip, double* w)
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
        ComplexFFT<true, P>(m, a, ip, w);
        if (n > 4)
            RealPass<true, P>(n, a, c);
        const double x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
            RealPass<false, P>(n, a, c);
        ComplexFFT<false, P>(m, a, ip, w);
    }
}

} // namespace

} // namespace Vantry::Audio::DSP
