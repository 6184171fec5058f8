/*
 * Small helpers for splitting and matching text, mapping between values and positions, and
 * checking and reading files. They keep no state between calls. Failures are told through the
 * return value, and the caller decides whether to report them.
 */
#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/IParamPositionMapper.h"
#include "Vantry/System/CanonicalPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace Vantry::AppEngine::ModelActions {

using Core::CCharString;

// The end of the text closes the last piece too, so "a;;b" gives "a", "" and "b", and "a;" gives
// "a" and "".
std::vector<CCharString> SplitText(const char* pText, char separator)
{
    std::vector<CCharString> pieces;
    if (!pText || !*pText)
        return pieces;
    const char* pStart = pText;
    for (const char* p = pText;; ++p)
    {
        if (*p == separator || *p == '\0')
        {
            CCharString piece;
            piece.AppendChars(pStart, static_cast<int>(p - pStart));
            pieces.push_back(std::move(piece));
            if (*p == '\0')
                break;
            pStart = p + 1;
        }
    }
    return pieces;
}

double ParamValueToPosition(const DataModel::Objects::IConstParamInfo& info, double value)
{
    if (const DataModel::Objects::IParamPositionMapper* pMapper = info.GetPositionMapper())
        return pMapper->ValueToPosition(value);
    const double range = info.GetMax() - info.GetMin();
    // A range of zero cannot be divided by and gives position 0; with a range from 20 to 70, the
    // value 45 gives 25 / 50 = 0.5.
    return range != 0.0 ? (value - info.GetMin()) / range : 0.0;
}

double ParamPositionToValue(const DataModel::Objects::IConstParamInfo& info, double position)
{
    if (const DataModel::Objects::IParamPositionMapper* pMapper = info.GetPositionMapper())
        return pMapper->PositionToValue(position);
    return info.GetMin() + position * (info.GetMax() - info.GetMin());
}

bool MatchesAnyWildcard(const char* pPath, const std::vector<CCharString>& patterns)
{
    if (patterns.empty())
        return true;
    for (const CCharString& pattern : patterns)
        if (Core::WildcardMatch(pPath, pattern.GetString(), false))
            return true;
    return false;
}

bool IsWithinFolders(const char* pPath, const std::vector<std::string>& folders)
{
    // The folders are compared as text and so have to be canonical already; a path with no
    // canonical form counts as outside.
    const std::string canonical = System::CanonicalPath(pPath);
    return !canonical.empty() && (std::find(folders.begin(), folders.end(), canonical) != folders.end() ||
                                  System::IsInsideFolders(canonical, folders));
}

bool ReadRegularFile(const char* pPath, std::string& text, std::size_t maxBytes)
{
    struct stat status = {};
    // Tested before opening, since opening some devices has effects of its own, and again on the
    // descriptor, because the path may name another file by then.
    if (!pPath || stat(pPath, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int descriptor = open(pPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool read = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<std::size_t>(status.st_size) <= maxBytes;
    char buffer[65536];
    while (read)
    {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0)
        {
            read = count == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
        // The file may grow after fstat, so the limit is tested again after each block; text keeps
        // what was read even when the result is false.
        read = text.size() <= maxBytes;
    }
    close(descriptor);
    return read;
}

void ReportOutsideFolders(Core::IMessageLog* pLog, const char* pAction, const char* pPath)
{
    if (!pLog)
        return;
    const std::string text = std::string(pAction) + ": " + (pPath ? pPath : "") +
                             ": reading files outside the skin's folders is not allowed.";
    pLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
}

} // namespace Vantry::AppEngine::ModelActions
