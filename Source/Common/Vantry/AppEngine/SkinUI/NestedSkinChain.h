#pragma once

// The chain, per thread, of the skins being pre-parsed or loaded one inside the other: a whole
// skin's file at the bottom, then each nested skin's source. A file already on the chain, or a
// nesting deeper than kMaxNestedSkinDepth, is refused, so that skins that include themselves
// (directly or through other files) end with an error instead of recursing without end.

#include <string>
#include <vector>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

inline constexpr int kMaxNestedSkinDepth = 16;

// One source on the chain: a file by its canonical path, an inline text by an empty key (it
// counts toward the depth only). The whole skin at the bottom is not a nesting level.
struct SNestedSkinSource
{
    std::string key;
    bool nested = true;

    bool operator==(const SNestedSkinSource&) const = default;
};
using NestedSkinSources = std::vector<SNestedSkinSource>;

// The canonical form of a skin file: made absolute against the folder (the working folder when
// empty or null), normalised, and with its links resolved when it exists.
std::string CanonicalSkinPath(const char* pPath, const char* pBaseFolder);

// The calling thread's chain.
const NestedSkinSources& GetNestedSkinChain();

// Pushes one source on the calling thread's chain for the scope's lifetime. When the source is
// refused nothing is pushed, the error ("<name>: nested skin includes itself" or "<name>: nested
// skins deeper than 16") goes to the log (may be null) and IsEntered answers false.
class CNestedSkinScope
{
public:
    // pKey: the canonical path of a file, null for an inline text; pName names the source in the
    // error. A whole skin's file (nested false) is refused only when already on the chain.
    CNestedSkinScope(const char* pKey, bool nested, const char* pName, Core::IMessageLog* pLog);
    ~CNestedSkinScope();

    CNestedSkinScope(const CNestedSkinScope&) = delete;
    CNestedSkinScope& operator=(const CNestedSkinScope&) = delete;

    bool IsEntered() const { return m_bEntered; }

private:
    bool m_bEntered = false;
};

// While the calling thread's chain is empty (a reload run later from an invoker), puts the
// sources a nested skin widget stood in when it was built at the bottom of the chain for the
// scope's lifetime; otherwise does nothing.
class CNestedSkinBaseScope
{
public:
    explicit CNestedSkinBaseScope(const NestedSkinSources& sources);
    ~CNestedSkinBaseScope();

    CNestedSkinBaseScope(const CNestedSkinBaseScope&) = delete;
    CNestedSkinBaseScope& operator=(const CNestedSkinBaseScope&) = delete;

private:
    bool m_bInstalled = false;
};

} // namespace Vantry::AppEngine
