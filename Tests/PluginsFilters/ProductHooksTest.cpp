/*
 * Calls the plug-in's product hooks directly, as free functions, and pins down the values they
 * hand back. One hook makes a new filter per call, which the tests own through a unique_ptr; the
 * two description hooks return the same object again on a second call. The options hook fills a
 * record the caller supplies. The last test passes both product descriptions through the About box
 * composer, because the notice text and the prefix added there only show a clash once they are
 * joined.
 */
#include "PluginsFilters/CMorlinMulti.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AboutBoxText.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Vantry::Audio;

TEST(ProductHooks, EachInstanceGetsItsOwnFilterAndTheSharedDescriptions)
{
    std::unique_ptr<DSP::IFilter> pFirst(Plugin::CreateProductFilter());
    std::unique_ptr<DSP::IFilter> pSecond(Plugin::CreateProductFilter());
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NE(pFirst.get(), pSecond.get());
    EXPECT_NE(dynamic_cast<PluginsFilters::CMorlinMulti*>(pFirst.get()), nullptr);

    // Pointers are compared here, not contents: a repeated call has to give the same object,
    // unlike the filter hook above.
    EXPECT_EQ(Plugin::GetProductFilterInfo(), Plugin::GetProductFilterInfo());
    EXPECT_EQ(Plugin::GetProductPackageInfo(), Plugin::GetProductPackageInfo());
}

TEST(ProductHooks, ProductAndPackageDescriptions)
{
    const DSP::CFilterProductInfo& product = *Plugin::GetProductFilterInfo();
    EXPECT_STREQ(product.GetManufacturer(), "Quillon Audio");
    EXPECT_STREQ(product.GetName(), "Quillon's Morlin Multi 2");
    EXPECT_STREQ(product.GetVersion(), "2.32");
    EXPECT_STREQ(product.GetComment(), "");
    EXPECT_STREQ(product.GetShortName(), "QL Morlin Multi 2");
    EXPECT_EQ(product.GetCategory(), 3);
    EXPECT_STRNE(product.GetLegalNotice(), "");

    // The filter's own description is another object.
    std::unique_ptr<DSP::IFilter> pFilter(Plugin::CreateProductFilter());
    // Category 13 and version 2.3 here stand against 3 and 2.32 in the hook's description. Both
    // sets are expected, so aligning one with the other breaks this test.
    EXPECT_EQ(pFilter->GetProductInfo().GetCategory(), 13);
    EXPECT_STREQ(pFilter->GetProductInfo().GetVersion(), "2.3");

    const DSP::CPackageInfo& package = *Plugin::GetProductPackageInfo();
    EXPECT_STREQ(package.GetManufacturer(), "Quillon Audio");
    EXPECT_STREQ(package.GetName(), "Quillon's Morlin Multi 2");
    EXPECT_STREQ(package.GetDataSubFolder(), "");
}

TEST(ProductHooks, RefreshValueOptionsAndChannelConfiguration)
{
    EXPECT_EQ(Plugin::GetProductRefreshValue(), 50.0);
    EXPECT_EQ(Plugin::GetProductRefreshValue(), 50.0);

    Plugin::CAudioPluginOptions options;
    // An empty record differs from the product's in one switch.
    EXPECT_FALSE(options.guiOption5);
    // These three fields start at values the hook must overwrite: false becomes true, -1 becomes
    // 128 and true becomes false. A hook that skipped one of them would fail below.
    options.saveState = false;
    options.historyMaxCount = -1;
    options.programChangeOnGUIThread = true;
    Plugin::CAudioPluginOptions& filled = Plugin::InitProductOptions(options);
    // The hook returns the record it was given, not a copy.
    EXPECT_EQ(&filled, &options);
    const bool flags[] = {options.saveState, options.guiOption1, options.guiOption2, options.guiOption3,
        options.guiOption4, options.guiOption5, options.guiOption6, options.customPropertiesOnGUIThread,
        options.programChangeOnGUIThread};
    // The order follows the flags array, and a failure prints the index: 3 means guiOption3, the
    // one GUI switch expected off.
    const bool expected[] = {true, true, true, false, true, true, false, false, false};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(flags[i], expected[i]) << i;
    EXPECT_EQ(options.historyMaxCount, 128);
    EXPECT_EQ(options.defaultPresetMode, 2);

    // Assigning to the hook type makes the compiler check the signature; the call itself only has
    // to return with a null pointer and an empty text.
    const Plugin::ModelFactoryHook hook = &Plugin::ProductModelCallback;
    hook(nullptr, "");
    EXPECT_TRUE(Plugin::AddMonoChannelConfiguration());
}

// The About box puts "Copyright " before the notices: each reads once, as hosts show them.
TEST(ProductHooks, TheAboutBoxSaysCopyrightOnce)
{
    std::unique_ptr<DSP::IFilter> pFilter(Plugin::CreateProductFilter());
    const DSP::IConstProductInfo* const products[] = {Plugin::GetProductFilterInfo(), &pFilter->GetProductInfo()};
    for (const DSP::IConstProductInfo* pProduct : products)
    {
        Vantry::Core::CCharString title;
        Vantry::Core::CCharString text;
        Plugin::ComposeAboutBoxText(pProduct, Plugin::SAboutSkinFacts{"", "", "", "3"}, false, title, text);
        const std::string composed = text.GetString();
        EXPECT_NE(composed.find("\nCopyright (c) Quillon Audio. All rights reserved."), std::string::npos) << composed;
        // The first and the last match coincide only if the word occurs once; the check above
        // rules out that both searches found nothing.
        EXPECT_EQ(composed.find("Copyright"), composed.rfind("Copyright")) << composed;
    }
}

} // namespace
