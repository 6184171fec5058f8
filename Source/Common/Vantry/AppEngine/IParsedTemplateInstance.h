#pragma once

namespace Vantry::AppEngine {

// One running replay of a recorded body, with the parameters of its instantiation.
class IParsedTemplateInstance
{
public:
    // Replays recorded elements into the element handler until an inner-content position
    // (false: call again once the instantiating element's children have been read) or the
    // end of the body (true).
    virtual bool ResumeReplay() = 0;
    // A new text (freed by the caller with delete[]): the text with every reference to a
    // parameter, written between two '$', replaced by the parameter's value.
    virtual void ReplaceParameters(const char* text, char*& result) const = 0;
    virtual ~IParsedTemplateInstance() = default;
};

} // namespace Vantry::AppEngine
