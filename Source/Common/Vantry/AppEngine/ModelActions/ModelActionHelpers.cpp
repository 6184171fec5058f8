#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/Objects/IParamPositionMapper.h"

namespace Vantry::AppEngine::ModelActions {

using Core::CCharString;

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

} // namespace Vantry::AppEngine::ModelActions
