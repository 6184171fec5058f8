/*
 * Keeps a per-thread stack of the skin sources being read and makes the path keys that the stack
 * is searched by. A source scope pushes its source in the constructor and pops it in the
 * destructor, so scopes must end in reverse order of creation, on the thread that made them. The
 * base scope seeds an empty stack with saved sources and empties it again at its end.
 */
#include "Vantry/AppEngine/SkinUI/NestedSkinChain.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/PathUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace Vantry::AppEngine {

namespace {

thread_local NestedSkinSources tNestedSkinChain;

int NestedDepth(const NestedSkinSources& chain)
{
    return static_cast<int>(std::count_if(chain.begin(), chain.end(),
                                          [](const SNestedSkinSource& source) { return source.nested; }));
}

} // namespace

std::string CanonicalSkinPath(const char* pPath, const char* pBaseFolder)
{
    Core::CCharString path(pPath ? pPath : "");
    std::string base = pBaseFolder ? pBaseFolder : "";
    if (base.empty())
    {
        char folder[4096];
        if (getcwd(folder, sizeof(folder)))
            base = folder;
    }
    // Made absolute and normalised before realpath runs, because this form is also the answer when
    // realpath fails, as for a file that does not exist.
    System::MakeAbsolutePath(path, base.c_str());
    System::NormalizePath(path);
    if (char* pResolved = realpath(path.GetString(), nullptr))
    {
        std::string resolved(pResolved);
        std::free(pResolved);
        return resolved;
    }
    return path.GetString();
}

const NestedSkinSources& GetNestedSkinChain()
{
    return tNestedSkinChain;
}

CNestedSkinScope::CNestedSkinScope(const char* pKey, bool nested, const char* pName, Core::IMessageLog* pLog)
{
    const std::string key = pKey ? pKey : "";
    std::string error;
    // The depth is counted before the push: with 16 nested sources on the chain, the 17th is
    // refused.
    if (!key.empty() && std::any_of(tNestedSkinChain.begin(), tNestedSkinChain.end(),
                                    [&](const SNestedSkinSource& source) { return source.key == key; }))
        error = ": nested skin includes itself";
    else if (nested && NestedDepth(tNestedSkinChain) >= kMaxNestedSkinDepth)
        error = ": nested skins deeper than " + std::to_string(kMaxNestedSkinDepth);
    if (!error.empty())
    {
        if (pLog)
            pLog->Log(Core::IMessageLog::kError, (std::string(pName ? pName : "") + error).c_str(), 0);
        return;
    }
    tNestedSkinChain.push_back({key, nested});
    m_bEntered = true;
}

CNestedSkinScope::~CNestedSkinScope()
{
    if (m_bEntered)
        tNestedSkinChain.pop_back();
}

CNestedSkinBaseScope::CNestedSkinBaseScope(const NestedSkinSources& sources)
{
    if (!tNestedSkinChain.empty() || sources.empty())
        return;
    tNestedSkinChain = sources;
    m_bInstalled = true;
}

CNestedSkinBaseScope::~CNestedSkinBaseScope()
{
    // The chain was empty before the install, so clearing restores it. Scopes opened inside must
    // have ended by now, or their pop_back would run on an empty vector.
    if (m_bInstalled)
        tNestedSkinChain.clear();
}

} // namespace Vantry::AppEngine
