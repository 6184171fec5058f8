#pragma once

namespace Vantry::Math {

class IFunction;

// Response-curve kinds: how a normalised position (0 to 1) becomes a normalised value.
// Kind 6 - d and kind 6 + d use the same two functions with their roles exchanged. The
// numbers are stored: keep them.
enum EParamValueCurve : int
{
    eParamValueCurveLog3 = 0,
    eParamValueCurveLog2 = 1,
    eParamValueCurveLog1 = 2,
    eParamValueCurveLog0 = 3,
    eParamValueCurveSquareRoot = 4,
    eParamValueCurveLog = 5,
    eParamValueCurveLinear = 6,
    eParamValueCurveExp = 7,
    eParamValueCurveSquare = 8,
    eParamValueCurveExp0 = 9,
    eParamValueCurveExp1 = 10,
    eParamValueCurveExp2 = 11,
    eParamValueCurveExp3 = 12,
};

constexpr int kParamValueCurveCount = 13;
constexpr EParamValueCurve kDefaultParamValueCurve = eParamValueCurveLinear;

// Sets the kind's function (position to value) and its inverse (value to position), both
// shared library instances that the caller neither owns nor destroys. Any kind outside 0
// to 12 gives the identity pair.
void GetResponseCurveFunctions(int kind, const IFunction*& pFunction, const IFunction*& pInverse);

// The name under which a MIDI controller setting stores the kind ("Log3" ... "Exp3"); null
// for a kind out of range.
const char* GetParamValueCurveStoredName(int kind);

// The kind whose stored name is the text, compared exactly; false for a null text or any
// other name.
bool FindParamValueCurveByStoredName(const char* name, EParamValueCurve& kind);

// The word of the skin attribute "response_curve" for the kind; null for a kind without
// one (3, 6, 9) or out of range.
const char* GetParamValueCurveSkinWord(int kind);

// The kind of a skin word; a null text or any other word gives the default kind.
EParamValueCurve ParseParamValueCurveSkinWord(const char* word);

// The label under which the settings dialogs list the kind ("Fast 5" ... "Slow 5"); null
// for a kind out of range.
const char* GetParamValueCurveLabel(int kind);

} // namespace Vantry::Math
