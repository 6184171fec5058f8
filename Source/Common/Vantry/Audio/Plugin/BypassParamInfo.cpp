/*
 * Overwrites the caller's info with a two-state param whose texts Off and On stand for the ends of
 * its range, then attaches fresh metadata to the finished description, its locked item already
 * false.
 */
#include "Vantry/Audio/Plugin/BypassParamInfo.h"

#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"

namespace Vantry::Audio::Plugin {

void SetupBypassParamInfo(DataModel::Objects::CParamInfo& info)
{
    using namespace DataModel::Objects;
    info = CParamInfo(eParamTypeBoolean, "Bypass", "", "", new CEnumToText("Off;On", 0), 0.0, 1.0, 0.0);
    auto* pMetadata = new DataModel::CMTSharedMetadata();
    pMetadata->SetLockedItem(false);
    info.AttachMetadata(pMetadata, true);
}

} // namespace Vantry::Audio::Plugin
