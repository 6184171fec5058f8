#pragma once

namespace Vantry::Math::FunctionsLibrary {

// Scalar functions on doubles. Out-of-domain arguments give the IEEE result (an infinity
// or NaN); nothing fails.

// One argument.
double Identity(double x);
double Negate(double x);
double Square(double x);
// 0 for negative x.
double SquareRoot(double x);
double SignedSquare(double x);
double SignedSquareRoot(double x);
// Through (0, 0), (0.5, 0.5) and (1, 1); NormSymSquareRoot is its inverse.
double NormSymSquare(double x);
double NormSymSquareRoot(double x);
double Exp(double x);
double Log(double x);
// ((k + 1)^x - 1) / k and its inverse ln(k x + 1) / ln(k + 1), for k = 1, 10, 100, 1000.
double NormExp(double x);
double NormLog(double x);
double NormExp1(double x);
double NormLog1(double x);
double NormExp2(double x);
double NormLog2(double x);
double NormExp3(double x);
double NormLog3(double x);
// Amplitudes: 20 log10(x) and back.
double TodB(double x);
double FromdB(double x);
double Not(double x);
double Cos(double x);
double Sin(double x);
double Tan(double x);
double Cosh(double x);
double Sinh(double x);
double Tanh(double x);
double Floor(double x);
double Ceil(double x);
// Half away from zero, through a 32-bit signed integer: results beyond its range saturate
// to its limits; NaN stays NaN.
double Round(double x);
double Abs(double x);

// Two arguments; a is x of the surface, b is y. Comparisons and logical functions give
// exactly 1 or 0.
double Average(double a, double b);
double Max(double a, double b);
double Min(double a, double b);
double Sum(double a, double b);
double Difference(double a, double b);
double Product(double a, double b);
double Power(double a, double b);
double Division(double a, double b);
// The length of the vector (a, b).
double Module(double a, double b);
double Distance(double a, double b);
double Equality(double a, double b);
double NotEqual(double a, double b);
double LowerThan(double a, double b);
double LowerThanEqual(double a, double b);
double GreaterThan(double a, double b);
double GreaterThanEqual(double a, double b);
double And(double a, double b);
double Or(double a, double b);
// The remainder of a / b with the sign of a.
double Modulo(double a, double b);
double X(double a, double b);
double Y(double a, double b);
// 1 when a (as a 64-bit integer) has a bit of the mask 2 * b (b as a 32-bit integer, the
// product in 32-bit arithmetic) set. Arguments beyond the integer ranges saturate; NaN
// counts as 0.
double BitValue(double a, double b);

// (v - min) / (max - min); v - min when max equals min.
double Normalize(double v, double min, double max);
double Denormalize(double v, double min, double max);

} // namespace Vantry::Math::FunctionsLibrary
