/*
 * Cuts a text at a separator one piece at a time, keeping an index instead of a list. First or
 * Last starts the walk; Next and Previous continue it through Step and StepBack, which copy a
 * piece into m_Token. m_Position is the boundary ahead of the walk: the separator after the token
 * going forwards, before it going backwards, with the length and -1 standing for the text's ends.
 */
#include "Vantry/Core/CCharStringTokenizer.h"

namespace Vantry::Core {

CCharStringTokenizer::CCharStringTokenizer(const CCharString& source, char separator)
    : m_Source(&source)
    , m_Separator(separator)
{
}

void CCharStringTokenizer::SetEnd()
{
    m_Token.Clear(false);
    m_Direction = 0;
    m_Ended = true;
    m_Position = m_Source->GetLength() + 1;
}

void CCharStringTokenizer::First()
{
    if (m_Source->GetLength() == 0) {
        SetEnd();
        return;
    }
    m_Direction = 1;
    m_Ended = false;
    m_Token.Clear(false);
    if (*m_Source->GetString() == m_Separator) {
        // The first piece is the empty one before the leading separator.
        m_Position = 0;
        return;
    }
    m_Position = -1;
    Step();
}

void CCharStringTokenizer::Next()
{
    // After a backward move m_Position lies before the token, so the first Step only rereads it.
    // At "b" in "a,b,c" it is 1; one Step makes it 3, the next yields "c".
    if (m_Direction < 0) {
        m_Direction = 1;
        Step();
    }
    Step();
}

void CCharStringTokenizer::Last()
{
    if (m_Source->GetLength() == 0) {
        SetEnd();
        return;
    }
    m_Direction = -1;
    m_Position = m_Source->GetLength();
    m_Ended = false;
    m_Token.Clear(false);
    StepBack();
}

void CCharStringTokenizer::Previous()
{
    if (m_Direction > 0) {
        m_Direction = -1;
        StepBack();
    }
    StepBack();
}

void CCharStringTokenizer::Step()
{
    const int length = m_Source->GetLength();
    if (m_Position >= length) {
        SetEnd();
        return;
    }
    const int start = m_Position + 1;
    // After a trailing separator start equals the length, so FindChar answers -1 and the last
    // piece is empty.
    int end = m_Source->FindChar(m_Separator, start);
    if (end < 0)
        end = length;
    m_Token.Clear(false);
    m_Token.AppendChars(m_Source->GetString() + start, end - start);
    m_Position = end;
}

void CCharStringTokenizer::StepBack()
{
    if (m_Position < 0) {
        SetEnd();
        return;
    }
    const int end = m_Position; // the piece ends before this index
    int separator = -1;
    const char* text = m_Source->GetString();
    for (int i = end - 1; i >= 0; --i) {
        if (text[i] == m_Separator) {
            separator = i;
            break;
        }
    }
    const int start = separator + 1;
    m_Token.Clear(false);
    m_Token.AppendChars(text + start, end - start);
    m_Position = separator;
}

} // namespace Vantry::Core
