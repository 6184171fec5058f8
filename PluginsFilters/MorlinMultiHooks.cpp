/*
 * Holds the product-specific answers for one audio plugin, which other code asks for through free
 * functions: a new filter, a new skin-based GUI, the product and package texts, and the option
 * values. The texts sit in one function-local static that a namespace-scope constant builds while
 * the module loads, so the returned pointers stay valid until exit.
 */
#include "PluginsFilters/CMorlinMulti.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"

namespace Vantry::Audio::Plugin {

namespace {

struct SProductDescriptions
{
    DSP::CFilterProductInfo product {"Quillon Audio", "Quillon's Morlin Multi 2", "2.32",
        "(c) Quillon Audio. All rights reserved.", "", 3, "QL Morlin Multi 2"};
    DSP::CPackageInfo package {"Quillon Audio", "Quillon's Morlin Multi 2", ""};
};

// Made on first use, destroyed at exit.
const SProductDescriptions& ProductDescriptions()
{
    // The language runs this initialiser once, even when several threads arrive together.
    static const SProductDescriptions s_Descriptions;
    return s_Descriptions;
}

// The descriptions exist once the module is loaded, before any hook is called.
[[maybe_unused]] const bool s_bDescriptionsMade = (ProductDescriptions(), true);

bool OffersMonoConfiguration()
{
    return true;
}

} // namespace

DSP::IFilter* CreateProductFilter()
{
    // Nothing here keeps the new filter, so releasing it is left to the caller.
    return new PluginsFilters::CMorlinMulti();
}

const DSP::CFilterProductInfo* GetProductFilterInfo()
{
    // Points into the static object, so callers must not delete it.
    return &ProductDescriptions().product;
}

const DSP::CPackageInfo* GetProductPackageInfo()
{
    return &ProductDescriptions().package;
}

double GetProductRefreshValue()
{
    return 50.0;
}

CAudioPluginOptions& InitProductOptions(CAudioPluginOptions& options)
{
    options.saveState = true;
    options.historyMaxCount = 128;
    options.guiOption1 = true;
    options.defaultPresetMode = 2;
    options.guiOption2 = true;
    options.guiOption3 = false;
    options.guiOption4 = true;
    options.guiOption5 = true;
    options.guiOption6 = false;
    options.customPropertiesOnGUIThread = false;
    options.programChangeOnGUIThread = false;
    return options;
}

void ProductModelCallback(AppEngine::ICustomAppModel*, const char*)
{
}

bool AddMonoChannelConfiguration()
{
    return OffersMonoConfiguration();
}

IPluginGUI* CreateProductGUI()
{
    return CreateAudioPluginSkinGUI();
}

} // namespace Vantry::Audio::Plugin
