#pragma once

namespace Vantry::DataModel::Objects {
class CParamInfo;
} // namespace Vantry::DataModel::Objects

namespace Vantry::Audio::Plugin {

// The plug-in's first input param: "Bypass", boolean, "Off;On", 0 to 1, default 0, with a
// writable "locked" metadata item (false) so that the bypass can be kept out of preset loads.
void SetupBypassParamInfo(DataModel::Objects::CParamInfo& info);

} // namespace Vantry::Audio::Plugin
