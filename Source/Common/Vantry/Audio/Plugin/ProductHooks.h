#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginOptions.h"
#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"

// The hooks through which the plug-in core builds the product, defined by the product (its
// filter folder), called in this order while an instance is built. The editor's hook,
// CreateProductGUI, is declared with the editor object.
namespace Vantry::Audio::Plugin {

// A new processing filter for the calling instance; the caller owns it.
DSP::IFilter* CreateProductFilter();
// The product description, the same object for every call, alive until the process ends.
const DSP::CFilterProductInfo* GetProductFilterInfo();
// The package description, the same object for every call, alive until the process ends.
const DSP::CPackageInfo* GetProductPackageInfo();
// Default output refresh rate in Hz.
double GetProductRefreshValue();
// Fills the whole record with the product's values and answers it.
CAudioPluginOptions& InitProductOptions(CAudioPluginOptions& options);
// The setup's model factory hook (a ModelFactoryHook), called before each skin model of the
// plug-in model is parsed; does nothing in this product.
void ProductModelCallback(AppEngine::ICustomAppModel* pModel, const char* pModelFilePath);
// True: the plug-in also offers one input and one output channel.
bool AddMonoChannelConfiguration();

} // namespace Vantry::Audio::Plugin
