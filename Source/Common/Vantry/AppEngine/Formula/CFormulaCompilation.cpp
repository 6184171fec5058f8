#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <antlr3.h>

#include "FormulaLexer.h"
#include "FormulaParser.h"

namespace Vantry::AppEngine::Formula {

namespace {

const char* const kTokenNames[] = {
    "<invalid>", "<EOR>",  "<DOWN>",    "<UP>",  "PARAM", "NEGATE",   "STRING",   "OR",
    "AND",       "EQUALS", "NOTEQUALS", "LTH",   "LTEQ",  "GT",       "GTEQ",     "PLUS",
    "MINUS",     "MULT",   "DIV",       "MOD",   "POW",   "NOT",      "INTEGER",  "FLOAT",
    "DATETIME",  "BOOLEAN", "IDENT",    "EscapeSequence", "UnicodeEscape", "HexDigit", "WS", "'('",
    "')'",       "','",
};

// The generated recognizers number their kinds in their own order; this gives the
// formula kind of each.
int ToFormulaKind(ANTLR3_UINT32 generated)
{
    switch (generated)
    {
    case ANTLR3_TOKEN_EOF: return eFormulaTokenEOF;
    case PARAM: return eFormulaTokenParam;
    case NEGATE: return eFormulaTokenNegate;
    case STRING: return eFormulaTokenString;
    case OR: return eFormulaTokenOr;
    case AND: return eFormulaTokenAnd;
    case EQUALS: return eFormulaTokenEquals;
    case NOTEQUALS: return eFormulaTokenNotEquals;
    case LTH: return eFormulaTokenLth;
    case LTEQ: return eFormulaTokenLtEq;
    case GT: return eFormulaTokenGt;
    case GTEQ: return eFormulaTokenGtEq;
    case PLUS: return eFormulaTokenPlus;
    case MINUS: return eFormulaTokenMinus;
    case MULT: return eFormulaTokenMult;
    case DIV: return eFormulaTokenDiv;
    case MOD: return eFormulaTokenMod;
    case POW: return eFormulaTokenPow;
    case NOT: return eFormulaTokenNot;
    case INTEGER: return eFormulaTokenInteger;
    case FLOAT: return eFormulaTokenFloat;
    case DATETIME: return eFormulaTokenDateTime;
    case BOOLEAN: return eFormulaTokenBoolean;
    case IDENT: return eFormulaTokenIdent;
    case EscapeSequence: return eFormulaTokenEscapeSequence;
    case UnicodeEscape: return eFormulaTokenUnicodeEscape;
    case HexDigit: return eFormulaTokenHexDigit;
    case WS: return eFormulaTokenWS;
    case T__31: return eFormulaTokenOpenParen;
    case T__32: return eFormulaTokenCloseParen;
    case T__33: return eFormulaTokenComma;
    case ANTLR3_EOR_TOKEN_TYPE: return eFormulaTokenEOR;
    case ANTLR3_TOKEN_DOWN: return eFormulaTokenDown;
    case ANTLR3_TOKEN_UP: return eFormulaTokenUp;
    default: return eFormulaTokenInvalid;
    }
}

// Compilation never writes to the standard streams: errors are only counted.
void SilentDiagnostic(pANTLR3_BASE_RECOGNIZER /*recognizer*/, pANTLR3_UINT8* /*tokenNames*/) {}

const char* TextOf(pANTLR3_STRING text)
{
    return text != nullptr && text->chars != nullptr ? reinterpret_cast<const char*>(text->chars) : "";
}

pANTLR3_INPUT_STREAM MakeInput(const char* formula)
{
    // The in-place stream neither copies nor changes the text.
    auto* pText = reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(formula));
    return antlr3StringStreamNew(pText, ANTLR3_ENC_8BIT, static_cast<ANTLR3_UINT32>(std::strlen(formula)), pText);
}

pFormulaLexer MakeLexer(pANTLR3_INPUT_STREAM pInput)
{
    pFormulaLexer pLexer = FormulaLexerNew(pInput);
    if (pLexer != nullptr)
        pLexer->pLexer->rec->displayRecognitionError = &SilentDiagnostic;
    return pLexer;
}

void DescribeInto(FormulaNode* pNode, std::string& out)
{
    const int count = CFormulaCompilation::GetChildCount(pNode);
    if (count == 0)
    {
        out += CFormulaCompilation::GetText(pNode);
        return;
    }
    out += '(';
    out += CFormulaCompilation::GetText(pNode);
    for (int index = 0; index < count; ++index)
    {
        out += ' ';
        DescribeInto(CFormulaCompilation::GetChild(pNode, index), out);
    }
    out += ')';
}

} // namespace

const char* GetFormulaTokenName(int kind)
{
    constexpr int count = static_cast<int>(sizeof(kTokenNames) / sizeof(kTokenNames[0]));
    return kind >= 0 && kind < count ? kTokenNames[kind] : nullptr;
}

CFormulaCompilation::CFormulaCompilation(const char* formula)
{
    if (formula == nullptr)
        return;
    m_pInput = MakeInput(formula);
    if (m_pInput == nullptr)
        return;
    m_pLexer = MakeLexer(m_pInput);
    if (m_pLexer == nullptr)
        return;
    m_pTokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(m_pLexer));
    if (m_pTokens == nullptr)
        return;
    m_pParser = FormulaParserNew(m_pTokens);
    if (m_pParser != nullptr)
        m_pParser->pParser->rec->displayRecognitionError = &SilentDiagnostic;
}

CFormulaCompilation::~CFormulaCompilation()
{
    if (m_pParser != nullptr)
        m_pParser->free(m_pParser);
    if (m_pTokens != nullptr)
        m_pTokens->free(m_pTokens);
    if (m_pLexer != nullptr)
        m_pLexer->free(m_pLexer);
    if (m_pInput != nullptr)
        m_pInput->close(m_pInput);
}

bool CFormulaCompilation::IsBeyondTokenLimits() const
{
    // Each open parenthesis costs the parser one descent through every precedence level;
    // the whole token list is read before the parser starts.
    pANTLR3_VECTOR pTokens = m_pTokens->getTokens(m_pTokens);
    if (pTokens == nullptr)
        return true;
    int depth = 0;
    unsigned treeTokens = 0;
    const ANTLR3_UINT32 count = pTokens->size(pTokens);
    for (ANTLR3_UINT32 index = 0; index < count; ++index)
    {
        auto* pToken = static_cast<pANTLR3_COMMON_TOKEN>(pTokens->get(pTokens, index));
        if (pToken->getChannel(pToken) == HIDDEN)
            continue;
        switch (pToken->getType(pToken))
        {
        case T__31:
            if (++depth > kMaxNesting)
                return true;
            break;
        case T__32:
            // A closing parenthesis without its opening one is a syntax error already.
            if (--depth < 0)
                return true;
            break;
        case T__33:
        case ANTLR3_TOKEN_EOF:
            break;
        default:
            if (++treeTokens > kMaxTokens)
                return true;
            break;
        }
    }
    return false;
}

namespace {

// The number of nodes on the longest path from the root down, counted without recursion.
int GetTreeDepth(FormulaNode* pRoot)
{
    std::vector<std::pair<FormulaNode*, int>> pending{{pRoot, 1}};
    int deepest = 0;
    while (!pending.empty())
    {
        const auto [pNode, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        const int count = CFormulaCompilation::GetChildCount(pNode);
        for (int index = 0; index < count; ++index)
            pending.emplace_back(CFormulaCompilation::GetChild(pNode, index), depth + 1);
    }
    return deepest;
}

} // namespace

FormulaNode* CFormulaCompilation::Parse()
{
    if (m_pParser == nullptr || m_parsed)
        return nullptr;
    m_parsed = true;
    if (IsBeyondTokenLimits())
        return nullptr;
    const FormulaParser_formula_return result = m_pParser->formula(m_pParser);
    pANTLR3_BASE_RECOGNIZER pRecognizer = m_pParser->pParser->rec;
    if (pRecognizer->getNumberOfSyntaxErrors(pRecognizer) != 0)
        return nullptr;
    if (result.tree != nullptr && GetTreeDepth(result.tree) > kMaxDepth)
        return nullptr;
    return result.tree;
}

std::vector<SFormulaToken> CFormulaCompilation::Tokenize(const char* formula)
{
    std::vector<SFormulaToken> tokens;
    if (formula == nullptr)
        return tokens;
    pANTLR3_INPUT_STREAM pInput = MakeInput(formula);
    if (pInput == nullptr)
        return tokens;
    pFormulaLexer pLexer = MakeLexer(pInput);
    if (pLexer != nullptr)
    {
        pANTLR3_TOKEN_SOURCE pSource = TOKENSOURCE(pLexer);
        for (;;)
        {
            pANTLR3_COMMON_TOKEN pToken = pSource->nextToken(pSource);
            if (pToken == nullptr)
                break;
            SFormulaToken token;
            token.kind = ToFormulaKind(pToken->getType(pToken));
            token.channel = static_cast<int>(pToken->getChannel(pToken));
            if (token.kind != eFormulaTokenEOF)
                token.text = TextOf(pToken->getText(pToken));
            tokens.push_back(token);
            if (token.kind == eFormulaTokenEOF)
                break;
        }
        pLexer->free(pLexer);
    }
    pInput->close(pInput);
    return tokens;
}

int CFormulaCompilation::GetKind(FormulaNode* pNode)
{
    return pNode != nullptr ? ToFormulaKind(pNode->getType(pNode)) : eFormulaTokenInvalid;
}

const char* CFormulaCompilation::GetText(FormulaNode* pNode)
{
    return pNode != nullptr ? TextOf(pNode->getText(pNode)) : "";
}

int CFormulaCompilation::GetChildCount(FormulaNode* pNode)
{
    return pNode != nullptr ? static_cast<int>(pNode->getChildCount(pNode)) : 0;
}

FormulaNode* CFormulaCompilation::GetChild(FormulaNode* pNode, int index)
{
    if (pNode == nullptr || index < 0 || index >= GetChildCount(pNode))
        return nullptr;
    return static_cast<FormulaNode*>(pNode->getChild(pNode, static_cast<ANTLR3_UINT32>(index)));
}

Core::CCharString CFormulaCompilation::Describe(FormulaNode* pNode)
{
    std::string out;
    DescribeInto(pNode, out);
    return Core::CCharString(out.c_str());
}

Core::CCharString CFormulaCompilation::DescribeFormula(const char* formula)
{
    CFormulaCompilation compilation(formula);
    FormulaNode* pTree = compilation.Parse();
    return pTree != nullptr ? Describe(pTree) : Core::CCharString();
}

} // namespace Vantry::AppEngine::Formula
