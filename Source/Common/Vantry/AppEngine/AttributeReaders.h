#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
class INamedAttributes;
} // namespace Vantry::Containers

namespace Vantry::AppEngine {

// Readers of element attributes. A missing attribute reads as a null text; a text a reader
// cannot read gives its default. Nothing throws and nothing is logged.

// The text is exactly "true" or "1".
bool IsAttributeTrue(const Containers::IConstNamedAttributes& attributes, const char* name);
// The text is exactly "false" or "0". Neither of the two holds for a missing attribute or
// any other text.
bool IsAttributeFalse(const Containers::IConstNamedAttributes& attributes, const char* name);
// Byte-wise equality; a missing attribute equals only a null text.
bool AttributeEquals(const Containers::IConstNamedAttributes& attributes, const char* name, const char* text);

// The longest number at the start of the text (leading blanks skipped, any rest ignored),
// else 1 for "true" and 0 for "false", else the default. An integer beyond the int range
// saturates; a number beyond the float range gives an infinity of its sign.
int GetIntAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, int defaultValue);
double GetDoubleAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, double defaultValue);
float GetFloatAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, float defaultValue);

// A param type named by the text: "boolean" 0, "integer" and "enumeration" 1; any other
// text, "real" included, gives the default.
unsigned int GetParamTypeAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                                   unsigned int defaultType);
// A response curve (EParamValueCurve) named by the text, "log3" to "exp3", compared exactly;
// any other text gives the linear curve.
int GetResponseCurveAttribute(const Containers::IConstNamedAttributes& attributes, const char* name);

// The hexadecimal number after the first character of a text holding a '#', as 0xRRGGBB
// (bits above 23 ignored); the default when the attribute is missing or holds no '#'.
Graphics::RGBColor GetColorAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                                     const Graphics::RGBColor& defaultColor);

// The normalised path of the attribute; a relative one is joined to the base folder first.
// A new text the caller frees with delete[]; null when the attribute is missing or the path
// is empty.
char* GetPathAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, const char* baseFolder);

// The bytes that substitutions may still produce: every text a substitution makes counts
// whole. A substitution that would pass what remains replaces nothing and spends the budget;
// a spent budget lets no further substitution through.
class CSubstitutionBudget
{
public:
    explicit CSubstitutionBudget(long long bytes) : m_nRemaining(bytes) {}

    void Reset(long long bytes)
    {
        m_nRemaining = bytes;
        m_bSpent = false;
    }
    bool IsSpent() const { return m_bSpent; }
    long long GetRemaining() const { return m_bSpent ? 0 : m_nRemaining; }
    // Counts the bytes; false, and spent, when they pass what remains.
    bool Take(long long bytes)
    {
        if (m_bSpent || bytes > m_nRemaining)
        {
            m_bSpent = true;
            return false;
        }
        m_nRemaining -= bytes;
        return true;
    }

private:
    long long m_nRemaining;
    bool m_bSpent = false;
};

// Replaces every name written between two delimiters by its value in the lookup set. The
// closing delimiter of a candidate opens the next one; a name without value stays as written;
// inserted values are not scanned again. True when something was replaced (else the text is
// unchanged). With a budget, the text made is counted against it, and a text that would pass
// it is not made (the text stays unchanged and the budget is spent).
bool ReplaceDelimitedNames(const Containers::IConstNamedAttributes& lookup, Core::CCharString& text, char delimiter,
                           CSubstitutionBudget* pBudget = nullptr);
// ReplaceDelimitedNames on every value of the set (never on names); true when a value changed.
bool ReplaceDelimitedNamesInAttributes(const Containers::IConstNamedAttributes& lookup,
                                       Containers::INamedAttributes& attributes, char delimiter,
                                       CSubstitutionBudget* pBudget = nullptr);
// For every value of the source that ReplaceDelimitedNames changes, sets the target's
// attribute of that name to the new value; true when one was set. The source is not changed.
bool SetReplacedDelimitedNames(const Containers::IConstNamedAttributes& lookup,
                               const Containers::IConstNamedAttributes& source, Containers::INamedAttributes& target,
                               char delimiter, CSubstitutionBudget* pBudget = nullptr);

} // namespace Vantry::AppEngine
