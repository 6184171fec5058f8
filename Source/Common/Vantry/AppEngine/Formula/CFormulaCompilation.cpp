#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

// The runtime objects of one compilation. Building them is most of what a short formula
// costs (the token and tree factories allocate and clear pools of a thousand entries), so
// each thread keeps one spare set and resets it for the next text: one input stream
// pointed at the new text, the lexer and its token factory (whose tokens keep pointing at
// that stream), the token stream and the parser with its tree adaptor. What the runtime
// cannot reset (tree nodes, strings, pools beyond the first) accumulates over a few
// hundred formulas; a set that reached a second pool is freed instead of kept.
struct SFormulaRecognizers
{
    pANTLR3_INPUT_STREAM pInput = nullptr;
    pFormulaLexer pLexer = nullptr;
    pANTLR3_COMMON_TOKEN_STREAM pTokens = nullptr;
    pFormulaParser pParser = nullptr;

    SFormulaRecognizers() = default;
    SFormulaRecognizers(const SFormulaRecognizers&) = delete;
    SFormulaRecognizers& operator=(const SFormulaRecognizers&) = delete;

    ~SFormulaRecognizers()
    {
        if (pParser != nullptr)
            pParser->free(pParser);
        if (pTokens != nullptr)
            pTokens->free(pTokens);
        if (pLexer != nullptr)
            pLexer->free(pLexer);
        if (pInput != nullptr)
            pInput->close(pInput);
    }

    // Null when the runtime could not make every part.
    static std::unique_ptr<SFormulaRecognizers> Make(const char* formula)
    {
        auto pMade = std::make_unique<SFormulaRecognizers>();
        pMade->pInput = MakeInput(formula);
        if (pMade->pInput == nullptr)
            return nullptr;
        pMade->pLexer = MakeLexer(pMade->pInput);
        if (pMade->pLexer == nullptr)
            return nullptr;
        pMade->pTokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(pMade->pLexer));
        if (pMade->pTokens == nullptr)
            return nullptr;
        pMade->pParser = FormulaParserNew(pMade->pTokens);
        if (pMade->pParser == nullptr)
            return nullptr;
        pMade->pParser->pParser->rec->displayRecognitionError = &SilentDiagnostic;
        return pMade;
    }

    // Everything as after Make on the text, but for what the previous run left in the pools.
    void Reuse(const char* formula)
    {
        auto* pText = reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(formula));
        pInput->reuse(pInput, pText, static_cast<ANTLR3_UINT32>(std::strlen(formula)), pText);
        pANTLR3_BASE_RECOGNIZER pLexerRecognizer = pLexer->pLexer->rec;
        pLexerRecognizer->reset(pLexerRecognizer);
        ClearErrors(pLexerRecognizer->state);
        pTokens->reset(pTokens);
        pANTLR3_BASE_RECOGNIZER pParserRecognizer = pParser->pParser->rec;
        pParserRecognizer->reset(pParserRecognizer);
        ClearErrors(pParserRecognizer->state);
    }

    // Whether the next Reuse starts from a single pool of each kind, with room to spare.
    bool IsWorthKeeping() const
    {
        constexpr ANTLR3_UINT32 kMaxStrings = 4096;
        const auto* pAdaptor = static_cast<const ANTLR3_COMMON_TREE_ADAPTOR*>(pParser->adaptor->super);
        const pANTLR3_RECOGNIZER_SHARED_STATE pParserState = pParser->pParser->rec->state;
        const pANTLR3_TOKEN_FACTORY pLexerTokens = pLexer->pLexer->rec->state->tokFactory;
        return pLexerTokens != nullptr && pLexerTokens->thisPool == 0 && pParser->adaptor->tokenFactory != nullptr &&
               pParser->adaptor->tokenFactory->thisPool == 0 && pAdaptor->arboretum->thisPool == 0 &&
               pAdaptor->arboretum->vFactory->thisPool == 0 && pParserState->tokFactory == nullptr &&
               pInput->strFactory->index < kMaxStrings;
    }

private:
    // The runtime chains the exceptions of a run and frees them with the recognizer.
    static void ClearErrors(pANTLR3_RECOGNIZER_SHARED_STATE pState)
    {
        if (pState->exception != nullptr)
            pState->exception->freeEx(pState->exception);
        pState->exception = nullptr;
        pState->error = ANTLR3_FALSE;
        pState->failed = ANTLR3_FALSE;
        pState->errorRecovery = ANTLR3_FALSE;
        pState->errorCount = 0;
        pState->lastErrorIndex = -1;
        pState->backtracking = 0;
    }
};

namespace {

thread_local std::unique_ptr<SFormulaRecognizers> t_pSpareRecognizers;

} // namespace

CFormulaCompilation::CFormulaCompilation(const char* formula)
{
    if (formula == nullptr)
        return;
    std::unique_ptr<SFormulaRecognizers> pRecognizers = std::move(t_pSpareRecognizers);
    if (pRecognizers != nullptr)
        pRecognizers->Reuse(formula);
    else
        pRecognizers = SFormulaRecognizers::Make(formula);
    m_pRecognizers = pRecognizers.release();
}

CFormulaCompilation::~CFormulaCompilation()
{
    std::unique_ptr<SFormulaRecognizers> pRecognizers(m_pRecognizers);
    // A compilation nested in another one's lifetime finds no spare and makes its own set.
    if (pRecognizers != nullptr && t_pSpareRecognizers == nullptr && pRecognizers->IsWorthKeeping())
        t_pSpareRecognizers = std::move(pRecognizers);
}

bool CFormulaCompilation::IsBeyondTokenLimits() const
{
    // Each open parenthesis costs the parser one descent through every precedence level;
    // the whole token list is read before the parser starts.
    pANTLR3_COMMON_TOKEN_STREAM pStream = m_pRecognizers->pTokens;
    pANTLR3_VECTOR pTokens = pStream->getTokens(pStream);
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
    if (m_pRecognizers == nullptr || m_parsed)
        return nullptr;
    m_parsed = true;
    if (IsBeyondTokenLimits())
        return nullptr;
    pFormulaParser pParser = m_pRecognizers->pParser;
    const FormulaParser_formula_return result = pParser->formula(pParser);
    pANTLR3_BASE_RECOGNIZER pRecognizer = pParser->pParser->rec;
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
