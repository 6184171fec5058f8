#pragma once

#include "Vantry/Core/CCharString.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vantry::Core {

// Free functions on C strings. A null string counts as the empty text unless said otherwise.
// Searches answer -1 when nothing is found; a negative start counts as 0.

bool StringIsEmpty(const char* s);
int StringLength(const char* s);
// Both non-null: strcmp = 0; otherwise true only when both are null.
bool StringsEqual(const char* a, const char* b);
// ASCII case, whatever the process locale: only A-Z and a-z change.
char ToLowerAscii(char c);
char ToUpperAscii(char c);
// Upper-cases every ASCII letter in place; null does nothing.
void ToUpperCase(char* s);
// Upper-cases the first character (an ASCII letter) in place; a null or empty string does nothing.
void CapitalizeFirstChar(char* s);
int FindChar(const char* s, char c, int start = 0);
// -1 when start >= strlen(s).
int FindString(const char* s, const char* pattern, int start = 0);
// start >= strlen(s): -1; else start + the length of the run of characters not in set.
int FindFirstOf(const char* s, const char* set, int start = 0);
// Last c at or before start; a start of 0 or less, or at or past the end, searches the whole string.
int ReverseFindChar(const char* s, char c, int start = -1);
// Leading bytes the two share; 0 when either is null.
int CommonPrefixLength(const char* a, const char* b);
// strtol / strtod into value (untouched when nothing converts); return the characters consumed.
// An integer beyond the int range saturates to INT_MIN or INT_MAX.
int ParseInt(const char* s, int& value, int base = 10);
int ParseDouble(const char* s, double& value);
bool HasWildcards(const char* s);
// Whole name against whole pattern: '*' any run, '?' one character. Without caseSensitive only
// A-Z fold to a-z. The terminator ends either string as its NUL does.
bool WildcardMatch(const char* name, const char* pattern, bool caseSensitive = true, char terminator = '\0');
// True when word occurs in text bounded by the text's ends or by separator on both sides.
bool ContainsWord(const char* word, const char* text, char separator);
// Rewrites a name matching fromPattern into toPattern, moving into each wildcard of toPattern
// the part of the name the corresponding wildcard of fromPattern covered.
CCharString ReplaceWildcards(const char* name, const char* fromPattern, const char* toPattern,
    char wildcard = '*', bool singleCharacterCaptures = false);
// Translates a name that matches pattern into aliasPattern (the pattern itself when null):
// for each wildcard of the pattern, the alias's next literal and then the text the name holds
// at that wildcard, while the alias has literals; then the alias's remaining literals. Text
// before the pattern's first literal is dropped. A name the literals cannot be located in is
// returned unchanged.
CCharString TranslateByWildcards(const char* name, const char* pattern, const char* aliasPattern,
    char wildcard = '*');

// TranslateByWildcards with the pattern and alias split once, for names translated one after
// another (a group following a registry).
class CWildcardTranslator
{
public:
    CWildcardTranslator(const char* pattern, const char* aliasPattern, char wildcard = '*');
    // The translation of the name into the text, which is replaced.
    void Translate(const char* name, std::string& result) const;
    void Translate(std::string_view name, std::string& result) const;

private:
    std::vector<std::string> m_Parts;
    std::vector<std::string> m_Alias;
    // For a pattern whose only wildcard ends it: its literal, the alias's first part and the
    // alias's other parts joined. A name starting with the literal becomes the alias's first
    // part, the rest of the name and the other parts.
    std::string m_Literal;
    std::string m_AliasHead;
    std::string m_AliasTail;
    bool m_bTrailingWildcard = false;
};

} // namespace Vantry::Core
