/*
 * Keeps the table of product functions that the Audio Unit object is built from. An atomic pointer
 * names an installed table, and null stands for the default one, which is built on first use.
 */
#include "VantryExt/AUPlugin/AUProductHooks.h"

#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"

#include <atomic>

namespace VantryExt::AUPlugin {

namespace {

std::atomic<const SProductHooks*> s_pInstalledHooks{nullptr};

SProductHooks MakeDefaultHooks()
{
    namespace Plugin = Vantry::Audio::Plugin;
    // A field left unset here stays null.
    SProductHooks hooks;
    hooks.createFilter = &Plugin::CreateProductFilter;
    hooks.createGUI = &Plugin::CreateProductGUI;
    hooks.getFilterInfo = &Plugin::GetProductFilterInfo;
    hooks.getPackageInfo = &Plugin::GetProductPackageInfo;
    hooks.getRefreshValue = &Plugin::GetProductRefreshValue;
    hooks.initOptions = &Plugin::InitProductOptions;
    hooks.modelHook = &Plugin::ProductModelCallback;
    hooks.addMonoChannelConfiguration = &Plugin::AddMonoChannelConfiguration;
    return hooks;
}

} // namespace

const SProductHooks& GetDefaultProductHooks()
{
    static const SProductHooks s_Hooks = MakeDefaultHooks();
    return s_Hooks;
}

const SProductHooks& GetProductHooks()
{
    // Loaded once, so the null test and the dereference see the same table; acquire pairs with the
    // release in SetProductHooks, making the table's contents visible along with its address.
    const SProductHooks* pHooks = s_pInstalledHooks.load(std::memory_order_acquire);
    return pHooks != nullptr ? *pHooks : GetDefaultProductHooks();
}

void SetProductHooks(const SProductHooks* pHooks)
{
    s_pInstalledHooks.store(pHooks, std::memory_order_release);
}

} // namespace VantryExt::AUPlugin
