#pragma once

#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/SharedNativeHolder.h"
#include "Vantry/System/CCriticalSection.h"

#include <CoreText/CTFont.h>

#include <cstddef>
#include <unordered_map>

namespace Vantry::Graphics {

// One native font per distinct description (under FontsMatch), counted by its users.
// Acquire and Release may be called from any thread.
class CFontManager
{
public:
    CFontManager() = default;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;
    virtual ~CFontManager();

    // Not retained for the caller; valid until the matching Release. May be null when no
    // font could be made (the entry is kept all the same).
    virtual CTFontRef Acquire(const IFontDescription& description);
    // A description never acquired does nothing.
    virtual void Release(const IFontDescription& description);

    // Distinct entries, and the users of the entry matching the description (0 when none).
    int GetEntryCount() const;
    int GetUserCount(const IFontDescription& description) const;

private:
    struct KeyHash
    {
        std::size_t operator()(const IFontDescription* pKey) const;
    };
    struct KeyEqual
    {
        bool operator()(const IFontDescription* pA, const IFontDescription* pB) const
        {
            return FontsMatch(*pA, *pB);
        }
    };
    // Keys are owned copies of the first description acquired.
    using Map = std::unordered_map<const IFontDescription*, SharedNativeHolder*, KeyHash, KeyEqual>;

    mutable System::CCriticalSection m_Lock;
    Map m_Map{16};
};

} // namespace Vantry::Graphics
