#pragma once

#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <cstddef>
#include <string>

namespace Vantry::AppEngine {

class IAppObjectsDictionary;

// A string model value of at most a number of bytes: a longer text is cut at the last UTF-8
// character boundary within the bound, with one line in the log of the model's objects.
class CBoundedCaptureString : public DataModel::Objects::CCaptureString
{
public:
    // The objects (not owned) give the log at the time of a cut; null: no line.
    CBoundedCaptureString(std::size_t maxBytes, const IAppObjectsDictionary* pObjects, const char* pId);

    void StoreValue(const char* pText) override;
    std::size_t GetMaxBytes() const { return m_MaxBytes; }

    // The length of the longest prefix of the text within the bound that ends on a character
    // boundary.
    static std::size_t CutLength(const char* pText, std::size_t length, std::size_t maxBytes);

private:
    std::size_t m_MaxBytes;
    const IAppObjectsDictionary* m_pObjects;
    std::string m_Id;
};

} // namespace Vantry::AppEngine
