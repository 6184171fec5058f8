#include "Vantry/AngelScriptEngine/ScriptNesting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace Vantry::AngelScriptEngine {

namespace {

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The position past the literal that starts at i (a quote); the end of the code when it is not closed.
std::size_t SkipLiteral(std::string_view code, std::size_t i)
{
    const char quote = code[i];
    if (quote == '"' && code.substr(i, 3) == "\"\"\"")
    {
        const std::size_t end = code.find("\"\"\"", i + 3);
        return end == std::string_view::npos ? code.size() : end + 3;
    }
    for (++i; i < code.size(); ++i)
    {
        if (code[i] == '\\')
            ++i;
        else if (code[i] == quote)
            return i + 1;
    }
    return code.size();
}

// Whether the '=' at i assigns (not "==", "!=", "<=", ">=").
bool IsAssignment(std::string_view code, std::size_t i)
{
    if (i + 1 < code.size() && code[i + 1] == '=')
        return false;
    if (i == 0)
        return true;
    const char before = code[i - 1];
    if (before == '=' || before == '!')
        return false;
    if (before == '<' || before == '>')
        return i >= 2 && code[i - 2] == before; // "<<=", ">>=", ">>>="
    return true;
}

// A token of code outside literals and comments: a word or one punctuation character.
struct SToken
{
    std::string_view text;
    bool word = false;
    // Where it starts in the code.
    std::size_t position = 0;
};

std::vector<SToken> Tokenize(std::string_view code)
{
    std::vector<SToken> tokens;
    std::size_t i = 0;
    while (i < code.size())
    {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            ++i;
        }
        else if (c == '/' && i + 1 < code.size() && (code[i + 1] == '/' || code[i + 1] == '*'))
        {
            const bool line = code[i + 1] == '/';
            const std::size_t end = code.find(line ? "\n" : "*/", i + 2);
            i = end == std::string_view::npos ? code.size() : end + (line ? 1 : 2);
        }
        else if (c == '"' || c == '\'')
        {
            const std::size_t end = SkipLiteral(code, i);
            tokens.push_back({code.substr(i, 1), false, i});
            i = end;
        }
        else if (IsWordCharacter(c))
        {
            std::size_t end = i;
            while (end < code.size() && IsWordCharacter(code[end]))
                ++end;
            tokens.push_back({code.substr(i, end - i), true, i});
            i = end;
        }
        else
        {
            tokens.push_back({code.substr(i, 1), false, i});
            ++i;
        }
    }
    return tokens;
}

// Words after which a name is not being declared.
bool IsStatementWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 16> kWords{"return", "else", "case", "do", "not", "and",
                                                             "or", "xor", "is", "in", "out", "inout",
                                                             "cast", "while", "if", "for"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end() ||
           std::isdigit(static_cast<unsigned char>(word.front())) != 0;
}


} // namespace

std::size_t MeasureScriptNesting(std::string_view code)
{
    // Per open bracket, the recursing tokens of its current statement.
    std::vector<std::size_t> chains(1, 0);
    std::size_t chainTotal = 0;
    std::size_t deepest = 0;
    // A brace closed a block at this level: the statement ends unless "else" follows.
    bool blockClosed = false;
    const auto endStatement = [&] {
        chainTotal -= chains.back();
        chains.back() = 0;
    };
    const auto addRecursion = [&] {
        ++chains.back();
        ++chainTotal;
    };
    for (const SToken& token : Tokenize(code))
    {
        const std::string_view text = token.text;
        if (blockClosed)
        {
            blockClosed = false;
            if (text != "else")
                endStatement();
        }
        if (token.word)
        {
            if (text == "if" || text == "while" || text == "for")
                addRecursion();
        }
        else if (text == "(" || text == "[" || text == "{")
        {
            chains.push_back(0);
        }
        else if (text == ")" || text == "]" || text == "}")
        {
            if (chains.size() > 1)
            {
                chainTotal -= chains.back();
                chains.pop_back();
            }
            blockClosed = text == "}";
        }
        else if (text == ";")
        {
            endStatement();
        }
        else if (text == "?" || (text == "=" && IsAssignment(code, token.position)))
        {
            addRecursion();
        }
        deepest = std::max(deepest, chains.size() - 1 + chainTotal);
    }
    return deepest;
}


std::string FindSelfInitialisedVariable(std::string_view code)
{
    const std::vector<SToken> tokens = Tokenize(code);
    // The token after a declarator's initialiser that ended at ",": another declarator follows.
    std::size_t nextDeclarator = 0;
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i)
    {
        const SToken& name = tokens[i];
        const SToken& before = tokens[i - 1];
        const std::string_view after = tokens[i + 1].text;
        // A declaration: a type (a word, or the end of "<...>", "@" or "[]") then the name.
        const bool typed = i == nextDeclarator ||
                           (before.word ? !IsStatementWord(before.text)
                                        : before.text == ">" || before.text == "@" || before.text == "]");
        const bool assigned = after == "=" && (i + 2 >= tokens.size() || tokens[i + 2].text != "=");
        if (!name.word || IsStatementWord(name.text) || !typed || (!assigned && after != "("))
            continue;
        // The initialiser: to the end of the declarator ("=" form) or of the arguments ("(" form).
        int depth = 0;
        for (std::size_t j = i + 2; j < tokens.size(); ++j)
        {
            const std::string_view text = tokens[j].text;
            if (text == "(" || text == "[" || text == "{")
                ++depth;
            else if (text == ")" || text == "]" || text == "}")
            {
                if (--depth < 0)
                    break;
            }
            else if (depth == 0 && (text == ";" || text == ","))
            {
                if (text == "," && assigned)
                    nextDeclarator = j + 1;
                break;
            }
            if (tokens[j].word && text == name.text && tokens[j - 1].text != "." && tokens[j - 1].text != ":")
                return std::string(name.text);
        }
    }
    return std::string();
}

} // namespace Vantry::AngelScriptEngine
