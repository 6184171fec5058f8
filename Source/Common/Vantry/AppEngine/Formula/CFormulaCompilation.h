#pragma once

#include "Vantry/AppEngine/Formula/EFormulaToken.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"

#include <vector>

// A node of a formula's syntax tree (the runtime's tree node).
struct ANTLR3_BASE_TREE_struct;
using FormulaNode = ANTLR3_BASE_TREE_struct;

namespace Vantry::AppEngine::Formula {

struct SFormulaRecognizers;

// One token as the lexer cut it.
struct SFormulaToken
{
    int kind = eFormulaTokenInvalid;
    Core::CCharString text;
    int channel = 0;
};

// One run of the lexer and the parser over a formula text: the object holds the input
// stream, the lexer, the token stream and the parser (and with it the syntax tree). They are
// taken from a spare set the thread keeps, reset for the text, and handed back (or freed)
// when the object goes. The runtime's diagnostics are silenced; syntax errors are only
// counted. Belongs to one thread.
class CFormulaCompilation
{
public:
    // Deeper nesting of parentheses (grouping or calls) fails like a syntax error.
    static constexpr int kMaxNesting = 256;
    // Texts with more tokens that build the tree (operators, literals, names; not white
    // space, parentheses or commas) fail too.
    static constexpr unsigned kMaxTokens = 8192;
    // So do deeper trees: building, evaluating, storing, reading back and deleting the
    // function built from a tree recurse through its depth. A function tree this deep
    // reads back from its stored form inside the levels of its owners, on a 512 KB stack.
    static constexpr int kMaxDepth = Serialization::kMaxStoredFormDepth / 2;

    // Nothing is made for a null text.
    explicit CFormulaCompilation(const char* formula);
    ~CFormulaCompilation();
    CFormulaCompilation(const CFormulaCompilation&) = delete;
    CFormulaCompilation& operator=(const CFormulaCompilation&) = delete;

    // Runs the start rule once. The tree when the text is one valid formula, else null
    // (null text, syntax error, nesting too deep, too many tokens, tree too deep). The
    // tree lives as long as this object.
    FormulaNode* Parse();

    // Every token of the text, white space included, ending with the end-of-input token.
    // Characters the lexer rejects leave no token.
    static std::vector<SFormulaToken> Tokenize(const char* formula);

    // Node access. Kinds are EFormulaToken codes; a null node has kind eFormulaTokenInvalid,
    // no text (empty) and no children.
    static int GetKind(FormulaNode* pNode);
    static const char* GetText(FormulaNode* pNode);
    static int GetChildCount(FormulaNode* pNode);
    static FormulaNode* GetChild(FormulaNode* pNode, int index);

    // The tree in prefix form: a leaf is its text, a node with children
    // "(text child1 child2 ...)"; PARAM and NEGATE nodes appear under their names.
    static Core::CCharString Describe(FormulaNode* pNode);

    // The text of the formula as the parser was run on its tree: "(PLUS 1 2)" ...; empty
    // when the text does not parse.
    static Core::CCharString DescribeFormula(const char* formula);

private:
    bool IsBeyondTokenLimits() const;

    SFormulaRecognizers* m_pRecognizers = nullptr;
    bool m_parsed = false;
};

} // namespace Vantry::AppEngine::Formula
