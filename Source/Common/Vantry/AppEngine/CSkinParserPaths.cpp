/*
 * Finds the files that attributes refer to and decides which paths lie inside the skin's folders.
 * The attribute readers try the most specific attribute name first and then derive file names from
 * shorter ones, returning a buffer the caller owns, or null. CanonicalPath gives paths one
 * absolute form, and IsInsideAllowedRoots compares that form with m_canonicalRoots.
 * TakeIncludeRoots must fill that list beforehand, since every path is refused while it is empty.
 */
#include "Vantry/AppEngine/CSkinParser.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;

namespace {

using Parts = std::vector<const char*>;

// The parts from first to last (excluded) concatenated; null parts are skipped.
CCharString JoinParts(const Parts& parts, size_t first, size_t last)
{
    CCharString joined;
    for (size_t i = first; i < last; ++i)
        joined.Append(parts[i]);
    return joined;
}

// The first existing file among the attribute named by all parts, then the attributes named
// by fewer leading parts with the remaining parts inserted before the extension.
char* ReadDerivedFileAttribute(CSkinParser& parser, const IConstNamedAttributes& attributes, const Parts& parts,
                                      const char* rootPath)
{
    // With parts "a", "_b", "_c", the attribute a_b_c is tried first, then a_b with "_c" inserted,
    // then a with "_b_c" inserted, so that x.png becomes x_b_c.png. Counting down to 1 keeps the
    // unsigned index from wrapping, and an empty list gives null.
    for (size_t k = parts.size(); k >= 1; --k)
    {
        CCharString path;
        path.Attach(GetPathAttribute(attributes, JoinParts(parts, 0, k).GetString(), rootPath));
        if (path.IsEmpty())
            continue;
        System::InsertBeforeExtension(path, JoinParts(parts, k, parts.size()).GetString());
        if (parser.FileExists(path.GetString()))
            return path.Duplicate();
    }
    return nullptr;
}

} // namespace

bool CSkinParser::FileExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // Both answers are remembered, so a file created or deleted after the first query is not
    // noticed while its entry stays in the map. Folders count as not existing.
    const auto it = m_fileExists.find(path);
    if (it != m_fileExists.end())
        return it->second;
    const bool exists = System::PathExists(path) && !System::IsFolder(path);
    m_fileExists.emplace(CCharString(path), exists);
    return exists;
}

char* CSkinParser::ReadFileAttribute(const IConstNamedAttributes& attributes, const char* name, const char* suffix,
                                     const char* inserted)
{
    CCharString fullName(name);
    fullName.Append(suffix);
    if (char* path = GetPathAttribute(attributes, fullName.GetString(), m_rootPath.GetString()))
        return path;
    // Without an exact attribute, the path is built from the plain name: "_h" inserted into b.png
    // gives b_h.png. Whether that file exists is not tested here, and a null inserted turns the
    // step off.
    if (inserted == nullptr)
        return nullptr;
    CCharString path;
    path.Attach(GetPathAttribute(attributes, name, m_rootPath.GetString()));
    if (path.IsEmpty())
        return nullptr;
    System::InsertBeforeExtension(path, inserted);
    return path.Duplicate();
}

char* CSkinParser::ReadFileAttributeWithFallback(const IConstNamedAttributes& attributes, const Parts& parts)
{
    // An attribute carrying the full name is returned without an existence test; the derived
    // candidates below must exist.
    if (char* path = GetPathAttribute(attributes, JoinParts(parts, 0, parts.size()).GetString(), m_rootPath.GetString()))
        return path;
    // Trailing parts are dropped one at a time, so a file for a more specific combination wins
    // over a general one.
    for (size_t m = parts.size(); m >= 1; --m)
    {
        const Parts leading(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(m));
        if (char* path = ReadDerivedFileAttribute(*this, attributes, leading, m_rootPath.GetString()))
            return path;
    }
    return nullptr;
}

char* CSkinParser::ReadFileAttributeWithSuffixFallback(const IConstNamedAttributes& attributes, const Parts& parts,
                                                       const Parts& suffixParts)
{
    CCharString name = JoinParts(parts, 0, parts.size());
    name.Append(JoinParts(suffixParts, 0, suffixParts.size()).GetString());
    if (char* path = GetPathAttribute(attributes, name.GetString(), m_rootPath.GetString()))
        return path;
    // Leading parts are dropped from the end and suffix parts from the front, but the last suffix
    // part always stays. Parts P, Q with suffixes S, T are tried as PQST, PQT, PST and PT. Without
    // suffix parts the loop does not run.
    for (size_t m = parts.size(); m >= 1 && !suffixParts.empty(); --m)
    {
        for (size_t l = 0; l < suffixParts.size(); ++l)
        {
            Parts candidate(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(m));
            candidate.insert(candidate.end(), suffixParts.begin() + static_cast<std::ptrdiff_t>(l), suffixParts.end());
            if (char* path = ReadDerivedFileAttribute(*this, attributes, candidate, m_rootPath.GetString()))
                return path;
        }
    }
    return nullptr;
}

CCharString CSkinParser::CanonicalPath(const char* path)
{
    std::string rest(path != nullptr ? path : "");
    if (rest.empty())
        return CCharString();
    if (rest[0] != '/')
    {
        // With a null buffer getcwd allocates the result, which has to be freed here.
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr)
            return CCharString();
        rest = std::string(cwd) + "/" + rest;
        std::free(cwd);
    }
    // The longest leading part that exists is resolved by the system; the missing tail is
    // kept as written, which is safe only without "..".
    std::string tail;
    // Each failed round moves the last component from rest to tail. If only /skin exists,
    // /skin/new/a.png fails twice, tail grows to new/a.png, and the result is the resolved /skin
    // with that tail added.
    for (;;)
    {
        if (char* resolved = realpath(rest.c_str(), nullptr))
        {
            std::string result(resolved);
            std::free(resolved);
            // A resolved "/" already ends in a slash, so none is added.
            if (!tail.empty())
                result += (result == "/" ? "" : "/") + tail;
            return CCharString(result.c_str());
        }
        const size_t slash = rest.find_last_of('/');
        if (slash == std::string::npos)
            return CCharString();
        const std::string component = rest.substr(slash + 1);
        // What ".." leads to can't be known when the path up to it does not resolve, so the whole
        // path is refused with an empty result.
        if (component == "..")
            return CCharString();
        if (!component.empty() && component != ".")
            tail = tail.empty() ? component : component + "/" + tail;
        // The leading slash is kept, so the last round asks for "/" itself.
        rest = slash == 0 ? std::string("/") : rest.substr(0, slash);
    }
}

bool CSkinParser::AcceptIncludedFile(const char* path)
{
    const CCharString canonical = CanonicalPath(path);
    const char* reason = nullptr;
    struct stat status{};
    // Containment is tested before stat looks at the file. A missing file is accepted, as only
    // something that exists and is not a regular file, such as a folder, gets the second reason.
    if (canonical.IsEmpty() || !IsInsideAllowedRoots(canonical))
        reason = ": file is outside the skin folder";
    else if (stat(canonical.GetString(), &status) == 0 && !S_ISREG(status.st_mode))
        reason = ": not a regular file";
    if (reason == nullptr)
        return true;
    CCharString message(path);
    message.Append(reason);
    LogMessage(Core::IMessageLog::kError, message.GetString());
    return false;
}

bool CSkinParser::IsInsideAllowedRoots(const CCharString& canonical) const
{
    for (const CCharString& root : m_canonicalRoots)
    {
        const int length = root.GetLength();
        // An empty root, left by a folder that could not be resolved, is skipped, because a
        // zero-length prefix would match every path.
        if (length == 0 || std::strncmp(canonical.GetString(), root.GetString(), static_cast<size_t>(length)) != 0)
            continue;
        // The match must end at a component boundary: root /skin accepts /skin/a.png but not
        // /skinny/a.png, where the next character is "n". Root "/" needs its own case because its
        // slash is already part of the prefix.
        const char next = canonical.GetString()[length];
        if (next == '\0' || next == '/' || root == "/")
            return true;
    }
    return false;
}

void CSkinParser::TakeIncludeRoots()
{
    // Roots take the same canonical form as the paths compared with them; otherwise a root reached
    // through a symbolic link would match nothing.
    m_canonicalRoots.clear();
    if (!m_rootPath.IsEmpty())
        m_canonicalRoots.push_back(CanonicalPath(m_rootPath.GetString()));
    for (const CCharString& root : m_allowedRoots)
        m_canonicalRoots.push_back(CanonicalPath(root.GetString()));
}

} // namespace Vantry::AppEngine
