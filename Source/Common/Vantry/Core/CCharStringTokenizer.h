#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::Core {

// Walks the pieces of a text between separator characters, forwards or backwards. n separators
// give n + 1 pieces (leading, trailing and adjacent separators give empty pieces); an empty text
// gives none. A walk begins with First or Last. The source is not owned and must outlive the
// tokenizer.
class CCharStringTokenizer {
public:
    CCharStringTokenizer(const CCharString& source, char separator);
    // A temporary source would not outlive the tokenizer.
    CCharStringTokenizer(const CCharString&& source, char separator) = delete;

    void First();
    void Next();
    void Last();
    void Previous();
    bool IsEnd() const { return m_Ended; }
    const CCharString& GetToken() const { return m_Token; }
    // Ends the walk: token empty, not walking, position past the text.
    void SetEnd();

    operator const CCharString&() const { return m_Token; } // NOLINT: usable wherever its token is

private:
    void Step();
    void StepBack();

    CCharString m_Token;
    const CCharString* m_Source;
    char m_Separator;
    int m_Position = 0;
    int m_Direction = 0;
    bool m_Ended = false;
};

} // namespace Vantry::Core
