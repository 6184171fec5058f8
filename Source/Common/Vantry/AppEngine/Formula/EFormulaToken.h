#pragma once

namespace Vantry::AppEngine::Formula {

// Kinds of formula tokens and syntax-tree nodes. The lexer, the parser and the builders
// dispatch on these numbers: keep them.
enum EFormulaToken
{
    eFormulaTokenEOF = -1,
    eFormulaTokenInvalid = 0,
    eFormulaTokenEOR = 1,
    eFormulaTokenDown = 2,
    eFormulaTokenUp = 3,
    eFormulaTokenParam = 4,
    eFormulaTokenNegate = 5,
    eFormulaTokenString = 6,
    eFormulaTokenOr = 7,
    eFormulaTokenAnd = 8,
    eFormulaTokenEquals = 9,
    eFormulaTokenNotEquals = 10,
    eFormulaTokenLth = 11,
    eFormulaTokenLtEq = 12,
    eFormulaTokenGt = 13,
    eFormulaTokenGtEq = 14,
    eFormulaTokenPlus = 15,
    eFormulaTokenMinus = 16,
    eFormulaTokenMult = 17,
    eFormulaTokenDiv = 18,
    eFormulaTokenMod = 19,
    eFormulaTokenPow = 20,
    eFormulaTokenNot = 21,
    eFormulaTokenInteger = 22,
    eFormulaTokenFloat = 23,
    eFormulaTokenDateTime = 24,
    eFormulaTokenBoolean = 25,
    eFormulaTokenIdent = 26,
    eFormulaTokenEscapeSequence = 27,
    eFormulaTokenUnicodeEscape = 28,
    eFormulaTokenHexDigit = 29,
    eFormulaTokenWS = 30,
    eFormulaTokenOpenParen = 31,
    eFormulaTokenCloseParen = 32,
    eFormulaTokenComma = 33,
};

// The channel of white space tokens, which the parser never sees.
constexpr int kFormulaHiddenChannel = 99;

// The kind's name as the diagnostics table gives it ("<invalid>", "PARAM", ..., "','");
// null for a code outside 0 to 33.
const char* GetFormulaTokenName(int kind);

} // namespace Vantry::AppEngine::Formula
