/*
 * Computes scalar functions whose results depend on their arguments alone, with no shared state.
 * The signed variants work on the magnitude and put the sign back through one helper, and
 * comparisons and logic pass through another that yields exactly 1 or 0. Rounding and the bit test
 * convert to integers with saturation, because a plain cast of an out-of-range double is undefined
 * in C++.
 */
#include "Vantry/Math/FunctionsLibrary.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Vantry::Math::FunctionsLibrary {

namespace {

// Never returns 0: both zeros count as positive, and NaN gives -1 because the comparison fails.
double Sign(double x)
{
    return x >= 0.0 ? 1.0 : -1.0;
}

double Truth(bool value)
{
    return value ? 1.0 : 0.0;
}

// Truncation toward zero into a signed integer type; values beyond its range give its
// limits, NaN gives 0.
template <class T>
T TruncateSaturated(double x)
{
    constexpr double kMinimum = static_cast<double>(std::numeric_limits<T>::min()); // -2^(n-1), exact
    if (std::isnan(x))
        return 0;
    if (x < kMinimum)
        return std::numeric_limits<T>::min();
    // The upper limit is tested as 2^(n-1), which a double holds exactly; the 64-bit maximum 2^63
    // - 1 would round up to 2^63, and a cast of that value is out of range.
    if (x >= -kMinimum)
        return std::numeric_limits<T>::max();
    return static_cast<T>(x);
}

} // namespace

double Identity(double x)
{
    return x;
}

double Negate(double x)
{
    return -x;
}

double Square(double x)
{
    return x * x;
}

double SquareRoot(double x)
{
    // NaN fails the test and passes through the root unchanged.
    return x < 0.0 ? 0.0 : std::sqrt(x);
}

double SignedSquare(double x)
{
    return (x * x) * Sign(x);
}

double SignedSquareRoot(double x)
{
    const double s = Sign(x);
    // x * s is the magnitude, so the root stays real: -4 becomes 4, then 2, then -2.
    return std::sqrt(x * s) * s;
}

double NormSymSquare(double x)
{
    const double t = x - 0.5;
    // The factor 2 makes each half reach its end: 0.25 gives t = -0.25, then 0.0625 * -2 + 0.5 =
    // 0.375.
    return (t * t) * (2.0 * Sign(t)) + 0.5;
}

double NormSymSquareRoot(double x)
{
    // Halving undoes the factor 2 of NormSymSquare: 0.375 gives u = -0.0625, root 0.25, result
    // 0.25.
    const double u = (x - 0.5) * 0.5;
    const double s = Sign(u);
    return std::sqrt(u * s) * s + 0.5;
}

double Exp(double x)
{
    return std::exp(x);
}

double Log(double x)
{
    return std::log(x);
}

double NormExp(double x)
{
    // The factor is ln 2, so this is 2^x - 1: 0 and 1 map to themselves, 0.5 to about 0.414.
    return std::exp(x * 0.6931471805599453) - 1.0;
}

double NormLog(double x)
{
    return std::log(x + 1.0) * 1.4426950408889634;
}

double NormExp1(double x)
{
    // The factor is ln 11, giving (11^x - 1) / 10; 0.5 maps to about 0.232.
    return (std::exp(x * 2.3978952727983707) - 1.0) * 0.1;
}

double NormLog1(double x)
{
    return std::log(x * 10.0 + 1.0) * 0.4170323914242463;
}

double NormExp2(double x)
{
    // Uses ln 101; 0.5 maps to about 0.09.
    return (std::exp(x * 4.61512051684126) - 1.0) * 0.01;
}

double NormLog2(double x)
{
    return std::log(x * 100.0 + 1.0) * 0.21667906533553166;
}

double NormExp3(double x)
{
    return (std::exp(x * 6.90875477931522) - 1.0) * 0.001;
}

double NormLog3(double x)
{
    // The factor is 1 / ln 1001, so 1 maps back to 1 within rounding.
    return std::log(x * 1000.0 + 1.0) * 0.1447438839476537;
}

double TodB(double x)
{
    return 20.0 * std::log10(x);
}

double FromdB(double x)
{
    // Multiplying by 0.05 divides by 20: 20 gives 10, -20 gives 0.1.
    return std::pow(10.0, x * 0.05);
}

double Not(double x)
{
    return Truth(x == 0.0);
}

double Cos(double x)
{
    return std::cos(x);
}

double Sin(double x)
{
    return std::sin(x);
}

double Tan(double x)
{
    return std::tan(x);
}

double Cosh(double x)
{
    return std::cosh(x);
}

double Sinh(double x)
{
    return std::sinh(x);
}

double Tanh(double x)
{
    return std::tanh(x);
}

double Floor(double x)
{
    return std::floor(x);
}

double Ceil(double x)
{
    return std::ceil(x);
}

double Round(double x)
{
    // NaN has to leave here, since the truncation below would turn it into 0.
    if (std::isnan(x))
        return x;
    // The half is added in double arithmetic before the truncation.
    const double shifted = x > 0.0 ? x + 0.5 : x - 0.5;
    // 2.5 becomes 3.0 and gives 3, -2.5 gives -3, and 3e9 saturates to 2147483647.
    return static_cast<double>(TruncateSaturated<int32_t>(shifted));
}

double Abs(double x)
{
    return std::fabs(x);
}

double Average(double a, double b)
{
    return (a + b) * 0.5;
}

double Max(double a, double b)
{
    // A comparison with NaN is false and selects b, so Max(NaN, 1) is 1 but Max(1, NaN) is NaN;
    // Min behaves alike.
    return a > b ? a : b;
}

double Min(double a, double b)
{
    return a < b ? a : b;
}

double Sum(double a, double b)
{
    return a + b;
}

double Difference(double a, double b)
{
    return a - b;
}

double Product(double a, double b)
{
    return a * b;
}

double Power(double a, double b)
{
    return std::pow(a, b);
}

double Division(double a, double b)
{
    return a / b;
}

double Module(double a, double b)
{
    return std::sqrt(a * a + b * b);
}

double Distance(double a, double b)
{
    return std::fabs(a - b);
}

double Equality(double a, double b)
{
    return Truth(a == b);
}

double NotEqual(double a, double b)
{
    return Truth(a != b);
}

double LowerThan(double a, double b)
{
    return Truth(a < b);
}

double LowerThanEqual(double a, double b)
{
    return Truth(a <= b);
}

double GreaterThan(double a, double b)
{
    return Truth(a > b);
}

double GreaterThanEqual(double a, double b)
{
    return Truth(a >= b);
}

double And(double a, double b)
{
    // NaN differs from 0 and so counts as true, here and in Or.
    return Truth(a != 0.0 && b != 0.0);
}

double Or(double a, double b)
{
    return Truth(a != 0.0 || b != 0.0);
}

double Modulo(double a, double b)
{
    return std::fmod(a, b);
}

double X(double a, double /*b*/)
{
    return a;
}

double Y(double /*a*/, double b)
{
    return b;
}

double BitValue(double a, double b)
{
    const int64_t value = TruncateSaturated<int64_t>(a);
    // 2 * b wraps around as 32-bit arithmetic does, then widens with its sign.
    const int32_t mask = static_cast<int32_t>(static_cast<uint32_t>(TruncateSaturated<int32_t>(b)) * 2u);
    // With a = 6, b = 1 gives mask 2 and the result 1, while b = 4 gives mask 8 and 0. For b =
    // 2^30 the mask wraps to -2^31, and widening sets bits 31 to 63.
    return Truth((value & static_cast<int64_t>(mask)) != 0);
}

double Normalize(double v, double min, double max)
{
    // Avoids dividing by zero; v equal to both limits gives 0.
    if (max == min)
        return v - min;
    return (v - min) / (max - min);
}

double Denormalize(double v, double min, double max)
{
    // Undoes Normalize when the limits differ: 0.25 between 10 and 20 gives 12.5. With equal
    // limits a finite v gives min.
    return v * (max - min) + min;
}

} // namespace Vantry::Math::FunctionsLibrary
