#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstring>

namespace Vantry::DataModel::Objects::ContentTemplate {

// The walk of a content template: text outside braces is copied, "{{" gives one "{", and a
// "{" with a later "}" opens a field running to the first "}" after it, both braces
// included. Each field goes to onField(field, length, sink), which appends its replacement
// and returns true, or returns false to have the field copied unchanged. A "{" without a
// "}" after it is copied with the rest of the template.
template <class Sink, class OnField>
void Walk(const char* pTemplate, Sink& sink, OnField&& onField)
{
    if (!pTemplate)
        return;
    const char* pRun = pTemplate;
    const char* p = pTemplate;
    while (*p != '\0') {
        if (*p != '{') {
            ++p;
            continue;
        }
        sink.Append(pRun, static_cast<int>(p - pRun));
        if (p[1] == '{') {
            sink.Append(p, 1);
            p += 2;
            pRun = p;
            continue;
        }
        const char* pClose = std::strchr(p + 1, '}');
        if (!pClose) {
            pRun = p;
            break;
        }
        const int length = static_cast<int>(pClose - p) + 1;
        if (!onField(p, length, sink))
            sink.Append(p, length);
        p = pClose + 1;
        pRun = p;
    }
    sink.Append(pRun, static_cast<int>(std::strlen(pRun)));
}

// True when the field is exactly that name, braces included ("{value}").
inline bool IsField(const char* pField, int length, const char* pName)
{
    return static_cast<int>(std::strlen(pName)) == length && std::memcmp(pField, pName, static_cast<std::size_t>(length)) == 0;
}

// Counts what a walk would write.
struct CLengthSink
{
    void Append(const char*, int length) { m_nLength += length; }
    int m_nLength = 0;
};

// Appends what a walk writes to a text.
struct CTextSink
{
    void Append(const char* pChars, int length)
    {
        if (length > 0)
            m_Text.AppendChars(pChars, length);
    }
    Core::CCharString& m_Text;
};

// The text of the template, built in one allocation: a counting walk first, then the
// writing walk. onField must append the same text in both walks.
template <class OnField>
Core::CCharString Build(const char* pTemplate, OnField&& onField)
{
    CLengthSink counter;
    Walk(pTemplate, counter, onField);
    Core::CCharString text;
    text.Reserve(counter.m_nLength);
    CTextSink sink{text};
    Walk(pTemplate, sink, onField);
    return text;
}

} // namespace Vantry::DataModel::Objects::ContentTemplate
