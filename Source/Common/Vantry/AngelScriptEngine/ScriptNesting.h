#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vantry::AngelScriptEngine {

// The script compiler recurses once per level of nesting, taking stack for each: up to
// 2.7 KB per parenthesis, 1.5 KB per "?:", 0.7 KB per unbraced "if"/"while"/"for" or chained
// assignment, 0.25 KB per brace. Code nested deeper than this is refused before it is compiled:
// at most about 0.7 MB of stack, which the GUI thread and other threads bear.
inline constexpr std::size_t kMaxScriptNesting = 256;

// The deepest nesting of the code outside string literals and comments: open brackets ((), [],
// {}) plus, within each bracket, the "?", assignments and unbraced "if", "while" and "for" of
// one statement, which the compiler also recurses into.
std::size_t MeasureScriptNesting(std::string_view code);

// The first variable the code declares with an initialiser that names the variable itself
// ("string s = s + 1;", "string s(s);"): the compiler lets the initialiser read the variable
// before it is made, and a text read so is memory already freed. Empty when there is none.
std::string FindSelfInitialisedVariable(std::string_view code);

} // namespace Vantry::AngelScriptEngine
