/*
 * Checks the library functions through tables in which each row ties a class id to a plain
 * function, its arguments and the expected result. Two loops run the rows: each compares the plain
 * function with the table, then creates an object from the class id and compares it with the plain
 * function. The ids in the same tables also drive the registration test, so a row is both a value
 * check and an entry in the list of known classes. The remaining tests cover creation errors,
 * shared instances and their clones, the stored form, and scaling to and from a range.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using Vantry::Runtime::IsClassRegisteredForInterface;
using VantryTest::TestDataStream;
namespace FL = Vantry::Math::FunctionsLibrary;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;
// Both limits of the 32-bit range are whole numbers that a double holds exactly.
constexpr double kInt32Max = 2147483647.0;
constexpr double kInt32Min = -2147483648.0;

// Interface ids, which say what a class is registered for; the tables hold class ids instead.
const char* const kFunctionId = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
const char* const kBinaryFunctionId = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";

// NaN matches NaN, a zero matches only the zero of the same sign, other values match to
// within a relative 1e-14.
void ExpectValue(double actual, double expected)
{
    // The order of the branches matters. NaN comes first because no comparison with it is true.
    // Zero needs its own branch because a relative tolerance of zero is zero and would also miss
    // the sign. Infinity must not reach the last branch, where the difference of two equal
    // infinities is NaN. For an expected 4 the tolerance is 4e-14.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (expected == 0.0)
        EXPECT_TRUE(actual == 0.0 && std::signbit(actual) == std::signbit(expected)) << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-14);
}

bool SameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// One row of the one-argument table. A class may have several rows; the id is repeated in each so
// that every row can be run alone.
struct SUnaryCase
{
    const char* classId;
    // The function called directly. The object made from the id in the same row has to agree with
    // it, so a row that pairs an id with the wrong function fails.
    double (*pFunction)(double);
    // Arguments are chosen at edges as well as in the normal range. 0.49999999999999994 is the
    // largest double below one half; adding 0.5 to it rounds to 1, which is why Round is expected
    // to give 1 there. The paired normalised functions use each other's results: NormSymSquare
    // turns 0.25 into 0.375, and NormSymSquareRoot turns 0.375 back into 0.25.
    double x;
    // The sign of a zero counts: Ceil of -0.5 must give -0.0, but Round of -0.4 must give 0.0.
    // Invalid arguments differ by function: SquareRoot of -4 gives 0, while Log of -1 gives NaN.
    // Round saturates at the 32-bit limits but passes NaN through. NormExp at 0.5 is 2^0.5 - 1,
    // about 0.414, and NormLog at 0.5 is the base-2 logarithm of 1.5, about 0.585.
    double expected;
};

// clang-format off
const SUnaryCase kUnaryCases[] = {
    {"{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}", &FL::Identity, -2.5, -2.5},
    {"{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}", &FL::Negate, 3, -3},
    {"{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}", &FL::Negate, 0.0, -0.0},
    {"{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}", &FL::Negate, -0.0, 0.0},
    {"{F31A0DDB-1670-420a-AA0B-4AED41271DBC}", &FL::Square, -3, 9},
    {"{9BA5267D-D300-4315-8C25-BDF46423F139}", &FL::SquareRoot, 16, 4},
    {"{9BA5267D-D300-4315-8C25-BDF46423F139}", &FL::SquareRoot, -4, 0},
    {"{9753A270-3E4D-48B8-AA98-37483A960268}", &FL::SignedSquare, -3, -9},
    {"{9753A270-3E4D-48B8-AA98-37483A960268}", &FL::SignedSquare, 3, 9},
    {"{44A1E876-9610-4AF3-8684-D90A779E2E7B}", &FL::SignedSquareRoot, -4, -2},
    {"{44A1E876-9610-4AF3-8684-D90A779E2E7B}", &FL::SignedSquareRoot, 9, 3},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", &FL::NormSymSquare, 0.25, 0.375},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", &FL::NormSymSquare, 0.75, 0.625},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", &FL::NormSymSquare, 0, 0},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", &FL::NormSymSquare, 0.5, 0.5},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", &FL::NormSymSquare, 1, 1},
    {"{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", &FL::NormSymSquareRoot, 0.375, 0.25},
    {"{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", &FL::NormSymSquareRoot, 0, 0},
    {"{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", &FL::NormSymSquareRoot, 0.5, 0.5},
    {"{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", &FL::NormSymSquareRoot, 1, 1},
    {"{40211AEA-B310-4254-BE94-B7E5B99CE707}", &FL::Exp, 1, kE},
    {"{40211AEA-B310-4254-BE94-B7E5B99CE707}", &FL::Exp, 0, 1},
    {"{7367BBAB-A156-48b9-A512-4F1912C56839}", &FL::Log, kE, 1},
    {"{7367BBAB-A156-48b9-A512-4F1912C56839}", &FL::Log, 0, -kInf},
    {"{7367BBAB-A156-48b9-A512-4F1912C56839}", &FL::Log, -1, kNaN},
    {"{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}", &FL::NormExp, 0, 0},
    {"{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}", &FL::NormExp, 1, 1},
    {"{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}", &FL::NormExp, 0.5, 0.4142135623730949},
    {"{94E073D9-BACD-49be-B08C-A70980F5E84E}", &FL::NormLog, 0, 0},
    {"{94E073D9-BACD-49be-B08C-A70980F5E84E}", &FL::NormLog, 1, 1},
    {"{94E073D9-BACD-49be-B08C-A70980F5E84E}", &FL::NormLog, 0.5, 0.5849625007211562},
    {"{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}", &FL::NormExp1, 0, 0},
    {"{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}", &FL::NormExp1, 1, 1},
    {"{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}", &FL::NormExp1, 0.3, 0.10531364136588439},
    {"{10DF14BD-357A-4458-905B-369AD2FD8B21}", &FL::NormLog1, 0, 0},
    {"{10DF14BD-357A-4458-905B-369AD2FD8B21}", &FL::NormLog1, 1, 1},
    {"{10DF14BD-357A-4458-905B-369AD2FD8B21}", &FL::NormLog1, 0.10531364136588439, 0.3},
    {"{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}", &FL::NormExp2, 0, 0},
    {"{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}", &FL::NormExp2, 1, 1},
    {"{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}", &FL::NormExp2, 0.3, 0.02992973354685278},
    {"{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}", &FL::NormLog2, 0, 0},
    {"{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}", &FL::NormLog2, 1, 1},
    {"{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}", &FL::NormLog2, 0.02992973354685278, 0.3},
    {"{F9CA1474-22AE-400b-AFC8-D9A077738A81}", &FL::NormExp3, 0, 0},
    {"{F9CA1474-22AE-400b-AFC8-D9A077738A81}", &FL::NormExp3, 1, 1},
    {"{F9CA1474-22AE-400b-AFC8-D9A077738A81}", &FL::NormExp3, 0.3, 0.006945664498374647},
    {"{7F4CF089-3DF2-40e4-83F3-736603B40160}", &FL::NormLog3, 0, 0},
    {"{7F4CF089-3DF2-40e4-83F3-736603B40160}", &FL::NormLog3, 1, 1},
    {"{7F4CF089-3DF2-40e4-83F3-736603B40160}", &FL::NormLog3, 0.006945664498374647, 0.3},
    {"{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", &FL::TodB, 1, 0},
    {"{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", &FL::TodB, 10, 20},
    {"{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", &FL::TodB, 0, -kInf},
    {"{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", &FL::TodB, -1, kNaN},
    {"{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}", &FL::FromdB, -20, 0.1},
    {"{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}", &FL::FromdB, 0, 1},
    {"{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}", &FL::FromdB, 20, 10},
    {"{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", &FL::Not, 0.0, 1},
    {"{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", &FL::Not, -0.0, 1},
    {"{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", &FL::Not, 1e-300, 0},
    {"{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", &FL::Not, kNaN, 0},
    {"{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}", &FL::Cos, 0, 1},
    {"{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}", &FL::Cos, kPi, -1},
    {"{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}", &FL::Sin, kPi / 2, 1},
    {"{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}", &FL::Sin, 0, 0},
    {"{4E0F4888-B561-4e5a-9563-315B667D1E18}", &FL::Tan, kPi / 4, 1},
    {"{83C7C189-D7BB-4b92-899F-892D82545E44}", &FL::Cosh, 1, 1.5430806348152437},
    {"{07429AE8-D018-4df8-B2F3-C9534773818F}", &FL::Sinh, 1, 1.1752011936438014},
    {"{37350F24-0D6A-43ac-BAF2-EC78838DA237}", &FL::Tanh, 1, 0.7615941559557649},
    {"{D40F8690-718C-4618-8C0F-0557C0DE4093}", &FL::Floor, -2.5, -3},
    {"{D40F8690-718C-4618-8C0F-0557C0DE4093}", &FL::Floor, 2.5, 2},
    {"{BC7532AE-67AC-4498-9173-B49FBADBBCD8}", &FL::Ceil, 2.5, 3},
    {"{BC7532AE-67AC-4498-9173-B49FBADBBCD8}", &FL::Ceil, -0.5, -0.0},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 2.5, 3},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, -2.5, -3},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 0, 0},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, -0.4, 0},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 0.49999999999999994, 1},
    // Beyond the 32-bit range the result saturates.
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 2147483647.4, kInt32Max},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 2147483647.5, kInt32Max},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, 1e10, kInt32Max},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, kInf, kInt32Max},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, -2147483648.4, kInt32Min},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, -1e10, kInt32Min},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, -kInf, kInt32Min},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", &FL::Round, kNaN, kNaN},
    {"{7D162F87-5903-4052-9DE6-1A40211A5812}", &FL::Abs, -3, 3},
    {"{7D162F87-5903-4052-9DE6-1A40211A5812}", &FL::Abs, -0.0, 0.0},
};
// clang-format on

struct SBinaryCase
{
    // Repeated in each row of a class, as in the one-argument table; the registration test removes
    // the repeats.
    const char* classId;
    double (*pFunction)(double, double);
    // For BitValue this argument is cut to a whole number, 7.9 to 7, and saturates at the 64-bit
    // limits. 1e30 becomes the 64-bit maximum, which has bit 2 set, so mask 2 gives 1; -1e30
    // becomes the minimum, which has just its top bit set, so the same mask gives 0.
    double a;
    // For BitValue this argument is cut to a 32-bit integer and doubled to form the mask: 3 gives
    // mask 6, which meets 4 but not 8, and 0 gives an empty mask. 1e10 saturates to 2147483647,
    // whose double wraps to -2; that mask meets 2 but not 1.
    double b;
    // Comparisons and logic return 1 or 0, and BitValue returns 1 rather than the masked bits. And
    // and Or take a negative value as true. Equality has no tolerance, so 0.1 + 0.2 and 0.3
    // differ. Modulo takes the sign of the first argument: -7 and 3 give -1, while 7 and -3 give
    // 1. Where order matters, unequal arguments expose a swap: Difference of 1 and 3 is -2.
    double expected;
};

// clang-format off
const SBinaryCase kBinaryCases[] = {
    {"{9038848C-7E52-4f6e-AE4A-ED90434DA85A}", &FL::Average, 1, 4, 2.5},
    {"{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}", &FL::Max, 2, 2, 2},
    {"{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}", &FL::Max, 1, 3, 3},
    {"{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}", &FL::Max, 3, 1, 3},
    {"{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}", &FL::Min, 2, 2, 2},
    {"{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}", &FL::Min, 1, 3, 1},
    {"{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}", &FL::Min, 3, 1, 1},
    {"{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}", &FL::Sum, 1, 2, 3},
    {"{B32E9916-D75D-4a9f-B240-C07B49A87E16}", &FL::Difference, 1, 3, -2},
    {"{6CD1764A-CCA1-4872-B522-E5D286388A08}", &FL::Product, 3, -2, -6},
    {"{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}", &FL::Power, 2, 10, 1024},
    {"{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}", &FL::Power, 4, 0.5, 2},
    {"{B5669294-5F80-4c67-B405-5D4B61363532}", &FL::Division, 1, 4, 0.25},
    {"{B5669294-5F80-4c67-B405-5D4B61363532}", &FL::Division, 1, 0, kInf},
    {"{B5669294-5F80-4c67-B405-5D4B61363532}", &FL::Division, 0, 0, kNaN},
    {"{5300A115-1DD0-4694-B21A-6D6E1232AF8A}", &FL::Module, 3, 4, 5},
    {"{9704DD1D-629D-45ea-AB62-D54657D47EC9}", &FL::Distance, 3, 4, 1},
    {"{9704DD1D-629D-45ea-AB62-D54657D47EC9}", &FL::Distance, 4, 3, 1},
    {"{63B8D979-D152-438a-87B6-B48231AA2B6E}", &FL::Equality, 0.1 + 0.2, 0.3, 0},
    {"{63B8D979-D152-438a-87B6-B48231AA2B6E}", &FL::Equality, 2, 2, 1},
    {"{BA4B3571-18B4-41af-90BE-C43889CFB186}", &FL::NotEqual, 1, 2, 1},
    {"{BA4B3571-18B4-41af-90BE-C43889CFB186}", &FL::NotEqual, 2, 2, 0},
    {"{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}", &FL::LowerThan, 1, 2, 1},
    {"{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}", &FL::LowerThan, 2, 2, 0},
    {"{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}", &FL::LowerThanEqual, 2, 2, 1},
    {"{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}", &FL::LowerThanEqual, 3, 2, 0},
    {"{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}", &FL::GreaterThan, 3, 2, 1},
    {"{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}", &FL::GreaterThan, 2, 2, 0},
    {"{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}", &FL::GreaterThanEqual, 2, 2, 1},
    {"{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}", &FL::GreaterThanEqual, 1, 2, 0},
    {"{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}", &FL::And, 1, -2, 1},
    {"{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}", &FL::And, 1, 0, 0},
    {"{31547569-62DE-4f2d-817B-E272ACD7E188}", &FL::Or, 0, -3, 1},
    {"{31547569-62DE-4f2d-817B-E272ACD7E188}", &FL::Or, 0, 0, 0},
    {"{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", &FL::Modulo, -7, 3, -1},
    {"{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", &FL::Modulo, 7, -3, 1},
    {"{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", &FL::Modulo, 7.5, 2, 1.5},
    {"{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", &FL::Modulo, 1, 0, kNaN},
    {"{665E9CCB-3130-40d1-A010-CF45501EF826}", &FL::X, 1, 2, 1},
    {"{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}", &FL::Y, 1, 2, 2},
    // The mask is 2 * b, not 1 << b.
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 6, 1, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 6, 0, 0},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 4, 3, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 8, 3, 0},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 7.9, 2.9, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, -1, 2, 1},
    // 2 * 2^30 wraps to the 32-bit minimum, widened with its sign.
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 2147483648.0, 1073741824, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 1099511627776.0, 1073741824, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 2, 1073741824, 0},
    // Beyond the integer ranges the arguments saturate; NaN counts as 0.
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 1e30, 1, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, -1e30, 1, 0},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 2, 1e10, 1},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 1, 1e10, 0},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, kNaN, 1, 0},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", &FL::BitValue, 6, kNaN, 0},
};
// clang-format on

} // namespace

// Each case: the library function's value, and the same value from an object made by the
// class id, whose own class id is that id.
TEST(FunctionsLibraryTest, OneArgumentFunctionsAndTheirClasses)
{
    for (const SUnaryCase& c : kUnaryCases)
    {
        // Names the row in a failure message. The argument is printed with six decimals, so 1e-300
        // appears as 0.000000.
        SCOPED_TRACE(std::string(c.classId) + " x=" + std::to_string(c.x));
        const double value = c.pFunction(c.x);
        ExpectValue(value, c.expected);

        // The factory hands over a new object, which the pointer releases at the end of each row.
        std::unique_ptr<IFunction> pObject(CreateObjectByClassId<IFunction>(c.classId));
        ASSERT_NE(pObject, nullptr);
        EXPECT_STREQ(pObject->GetTypeId(), c.classId);
        // Compared with the computed value and not with the table, because both calls should run
        // the same function; no tolerance is needed between them.
        EXPECT_TRUE(SameValue(pObject->GetValue(c.x), value));
    }
}

TEST(FunctionsLibraryTest, TwoArgumentFunctionsAndTheirClasses)
{
    for (const SBinaryCase& c : kBinaryCases)
    {
        SCOPED_TRACE(std::string(c.classId) + " a=" + std::to_string(c.a) + " b=" + std::to_string(c.b));
        const double value = c.pFunction(c.a, c.b);
        ExpectValue(value, c.expected);

        std::unique_ptr<IBinaryFunction> pObject(CreateObjectByClassId<IBinaryFunction>(c.classId));
        ASSERT_NE(pObject, nullptr);
        EXPECT_STREQ(pObject->GetTypeId(), c.classId);
        // Both arguments go in the same order as in the direct call, so an object that swapped
        // them would fail on rows such as Power of 2 and 10.
        EXPECT_TRUE(SameValue(pObject->GetValue(c.a, c.b), value));
    }
}

// The value tables name every class: 31 curves registered only for IFunction and 22
// surfaces registered only for IBinaryFunction.
TEST(FunctionsLibraryTest, EveryClassIsRegisteredForItsInterfaceOnly)
{
    // The set merges the rows of one class, so its size counts classes and not rows.
    std::set<std::string> unaryIds;
    for (const SUnaryCase& c : kUnaryCases)
        unaryIds.insert(c.classId);
    std::set<std::string> binaryIds;
    for (const SBinaryCase& c : kBinaryCases)
        binaryIds.insert(c.classId);
    // A new class needs a row in its table and a higher count here. A mistyped id that is not
    // already in the table would also raise the count.
    EXPECT_EQ(unaryIds.size(), 31u);
    EXPECT_EQ(binaryIds.size(), 22u);

    for (const std::string& id : unaryIds)
    {
        // Registration is checked in both directions: present for its own interface and absent for
        // the other.
        EXPECT_TRUE(IsClassRegisteredForInterface(id.c_str(), kFunctionId)) << id;
        EXPECT_FALSE(IsClassRegisteredForInterface(id.c_str(), kBinaryFunctionId)) << id;
        // No id may serve both kinds. Testing this in one of the two loops is enough, since an
        // overlap would show from either side.
        EXPECT_EQ(binaryIds.count(id), 0u) << id;
    }
    for (const std::string& id : binaryIds)
    {
        EXPECT_TRUE(IsClassRegisteredForInterface(id.c_str(), kBinaryFunctionId)) << id;
        EXPECT_FALSE(IsClassRegisteredForInterface(id.c_str(), kFunctionId)) << id;
    }
}

TEST(FunctionsLibraryTest, CreationForTheWrongInterfaceOrAnIdOfOtherCaseYieldsNull)
{
    // The id is valid but belongs to a one-argument class, so a request for the two-argument
    // interface gets null. The next line does the reverse.
    EXPECT_EQ(CreateObjectByClassId("{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}", kBinaryFunctionId), nullptr);
    EXPECT_EQ(CreateObjectByClassId("{9038848C-7E52-4f6e-AE4A-ED90434DA85A}", kFunctionId), nullptr);
    // Differs from the registered id in one letter, 44F2 instead of 44f2, so the lookup must be
    // case-sensitive.
    EXPECT_EQ(CreateObjectByClassId("{83A9F6B1-2360-44F2-9EA2-C0A75A47A554}", kFunctionId), nullptr);

    // The same class with the exact id and its own interface is created, which shows that the
    // nulls above come from the mismatch.
    std::unique_ptr<IFunction> pIdentity(CreateObjectByClassId<IFunction>("{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}"));
    ASSERT_NE(pIdentity, nullptr);
    EXPECT_EQ(pIdentity->GetValue(0.7), 0.7);
}

TEST(FunctionsLibraryTest, SharedInstanceIsOneObjectThatClonesIntoIndependentObjects)
{
    auto& shared = TFunction<&FL::Identity>::GetInstance();
    // Compares addresses: repeated calls must return the same object.
    EXPECT_EQ(&shared, &TFunction<&FL::Identity>::GetInstance());

    IFunction* pClone = shared.Clone();
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone, &shared);
    EXPECT_STREQ(pClone->GetTypeId(), shared.GetTypeId());
    // The clone belongs to the caller. Deleting it must leave the shared object usable, which the
    // next line checks by evaluating it.
    delete pClone;
    EXPECT_EQ(shared.GetValue(1.5), 1.5);

    // Repeats the check for a two-argument function, here with the clone held by a smart pointer.
    auto& sharedMax = TBinaryFunction<&FL::Max>::GetInstance();
    std::unique_ptr<IBinaryFunction> pMax(sharedMax.Clone());
    EXPECT_NE(pMax.get(), &sharedMax);
    EXPECT_STREQ(pMax->GetTypeId(), "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}");
    EXPECT_EQ(pMax->GetValue(1, 2), 2);
}

// Stored, a library function is its class id alone: its own values are none, and reading
// it back from a stream that holds nothing succeeds.
TEST(FunctionsLibraryTest, StoredFormIsTheClassIdAlone)
{
    TestDataStream own;
    // Called directly, the function writes nothing at all. The class id gets into a stream when
    // CTypeSerializer wraps the object, as further down.
    EXPECT_TRUE(TFunction<&FL::TodB>::GetInstance().Serialize(own));
    EXPECT_TRUE(own.GetNames().empty());
    TFunction<&FL::TodB> readBack;
    // Reads from the stream that was just left empty: with no state to restore, the absence of
    // values is no error.
    EXPECT_TRUE(readBack.DeSerialize(own));

    TestDataStream stream;
    const IBinaryFunction& power = TBinaryFunction<&FL::Power>::GetInstance();
    // The wrapper adds the type around the content, which is what lets the reader pick the class
    // later.
    ASSERT_TRUE(stream.WriteObject("value", Vantry::Serialization::CTypeSerializer(&power)));
    TestDataStream* pValue = stream.FindChild("value");
    ASSERT_NE(pValue, nullptr);
    // The content child is named after the class id of Power, so it can be found without reading
    // the type first.
    const std::string contentName =
        Vantry::Serialization::MakeTypeContentName("{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}").GetString();
    ASSERT_NE(pValue->FindChild(contentName.c_str()), nullptr);
    // The content child must exist although it holds nothing.
    EXPECT_TRUE(pValue->FindChild(contentName.c_str())->GetNames().empty());

    IBinaryFunction* pRead = nullptr;
    // The reader creates the object itself and stores its address through the pointer it is given.
    Vantry::Serialization::TRuntimeDeSerializer<IBinaryFunction> reader(&pRead);
    ASSERT_TRUE(stream.ReadObject("value", reader));
    // Takes ownership before the next assertion, which could leave the test early.
    std::unique_ptr<IBinaryFunction> pOwned(pRead);
    ASSERT_NE(pOwned, nullptr);
    // Reading must make a new object. Returning the shared one would let the smart pointer delete
    // it.
    EXPECT_NE(pOwned.get(), &power);
    // 2 to the power 3 is 8, so the stored id led back to the right function.
    EXPECT_EQ(pOwned->GetValue(2, 3), 8);
}

TEST(FunctionsLibraryTest, NormalizeAndDenormalize)
{
    // Limits that coincide would mean a division by zero; the result is then the plain offset, 5 -
    // 2 = 3.
    EXPECT_EQ(FL::Normalize(5, 2, 2), 3);
    EXPECT_EQ(FL::Normalize(3, 2, 4), 0.5);
    // Reversed limits are allowed and the result is not clamped to 0..1: (1 - 4) / (2 - 4) = 1.5.
    EXPECT_EQ(FL::Normalize(1, 4, 2), 1.5);
    // The inverse mapping, 2 + 0.5 * (4 - 2) = 3.
    EXPECT_EQ(FL::Denormalize(0.5, 2, 4), 3);
    // Exact comparison works here because 4.25 / 8 = 0.53125 has an exact binary form, so the way
    // back loses nothing.
    EXPECT_EQ(FL::Denormalize(FL::Normalize(3.25, -1, 7), -1, 7), 3.25);
}
