#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginOptions.h"

namespace Vantry::AppEngine {
class ICustomAppModel;
} // namespace Vantry::AppEngine

namespace Vantry::Audio::DSP {
class IFilter;
class CFilterProductInfo;
class CPackageInfo;
} // namespace Vantry::Audio::DSP

namespace Vantry::Audio::Plugin {

class IPluginGUI;

// Called before each skin model of the plug-in model is parsed, with the model factory and
// the model file path.
using ModelFactoryHook = void (*)(AppEngine::ICustomAppModel* pModel, const char* pModelFilePath);

// What the format adapter hands the internals at construction; the DSP and GUI objects pass
// into the internals' ownership, the infos are copied.
struct CAudioPluginSetup
{
    DSP::IFilter* dsp = nullptr;
    IPluginGUI* gui = nullptr;
    double defaultOutputRefreshRate = 50.0;
    const DSP::CFilterProductInfo* productInfo = nullptr;
    const DSP::CPackageInfo* packageInfo = nullptr;
    CAudioPluginOptions options;
    ModelFactoryHook modelFactoryHook = nullptr;
};

} // namespace Vantry::Audio::Plugin
