#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginOptions.h"
#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"

namespace Vantry::Audio::Plugin {
class IPluginGUI;
} // namespace Vantry::Audio::Plugin

namespace VantryExt::AUPlugin {

// The product hooks the Audio Unit object calls while it is built, in the order of the
// fields. A null GUI entry builds instances without an editor object.
struct SProductHooks
{
    Vantry::Audio::DSP::IFilter* (*createFilter)() = nullptr;
    Vantry::Audio::Plugin::IPluginGUI* (*createGUI)() = nullptr;
    const Vantry::Audio::DSP::CFilterProductInfo* (*getFilterInfo)() = nullptr;
    const Vantry::Audio::DSP::CPackageInfo* (*getPackageInfo)() = nullptr;
    double (*getRefreshValue)() = nullptr;
    Vantry::Audio::Plugin::CAudioPluginOptions& (*initOptions)(Vantry::Audio::Plugin::CAudioPluginOptions&) = nullptr;
    Vantry::Audio::Plugin::ModelFactoryHook modelHook = nullptr;
    bool (*addMonoChannelConfiguration)() = nullptr;
};

// The product's own hooks.
const SProductHooks& GetDefaultProductHooks();
// The table in use: the product's, unless another was installed.
const SProductHooks& GetProductHooks();
// Installs a table (not copied; it must outlive every instance opened with it); null restores
// the product's. Set before instances are opened, not while one is being built.
void SetProductHooks(const SProductHooks* pHooks);

} // namespace VantryExt::AUPlugin
