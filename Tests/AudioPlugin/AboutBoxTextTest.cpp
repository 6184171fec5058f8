// The text About box of the editor, composed from the product description and the skin.

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AboutBoxText.h"

#include <gtest/gtest.h>

#include <string>

// Each row composes one title and text from a product, a skin and the skin switch. Parts whose
// value is unknown leave no empty line or stray label behind in the skin block.
TEST(AboutBoxText, TitleAndLinesFollowWhatIsKnown)
{
    using Vantry::Audio::DSP::CProductInfo;
    using Vantry::Audio::Plugin::SAboutSkinFacts;
    const CProductInfo full("Maker Co", "Morlin Multi", "1.2", "2026 Maker Co");
    // A null maker drops the ", by" part, and no version drops the brackets.
    const CProductInfo bare(nullptr, "Morlin Multi");
    const SAboutSkinFacts skin{"Dark", "Jo", "Wide", "3.1"};
    // Empty and null strings both count as unknown, so only the engine version is printed.
    const SAboutSkinFacts unnamed{"", nullptr, nullptr, "3.1"};
    // Closes the text in all rows, even without a product.
    const std::string tail = std::string("\n\nPowered by Quillon Audio\n") + Vantry::Audio::Plugin::kAboutWebHost;
    struct Case
    {
        const char* label;
        const CProductInfo* pProduct;
        // Dereferenced for each row, so it must be set even where skin items are off.
        const SAboutSkinFacts* pSkin;
        // Off removes the engine version along with the skin lines.
        bool skinItems;
        const char* title;
        std::string text;
    } cases[] = {
        {"everything", &full, &skin, true, "About Morlin Multi",
         "Morlin Multi (v1.2), by Maker Co\nSkin: Dark\nSkin design: Jo\nSkin comment: Wide\nORBIX engine version: "
         "3.1\n\nCopyright 2026 Maker Co" + tail},
        {"a skin without a name", &full, &unnamed, true, "About Morlin Multi",
         "Morlin Multi (v1.2), by Maker Co\nORBIX engine version: 3.1\n\nCopyright 2026 Maker Co" + tail},
        {"no version, no maker", &bare, &skin, false, "About Morlin Multi", "Morlin Multi\n\nCopyright " + tail},
        {"skin items off", &full, &skin, false, "About Morlin Multi",
         "Morlin Multi (v1.2), by Maker Co\n\nCopyright 2026 Maker Co" + tail},
        {"no product", nullptr, &unnamed, true, "About This Plug-in",
         "This Plug-in\nORBIX engine version: 3.1" + tail},
    };
    for (const Case& c : cases)
    {
        Vantry::Core::CCharString title;
        Vantry::Core::CCharString text;
        Vantry::Audio::Plugin::ComposeAboutBoxText(c.pProduct, *c.pSkin, c.skinItems, title, text);
        // Compares characters; EXPECT_EQ on two C strings would compare addresses.
        EXPECT_STREQ(title.GetString(), c.title) << c.label;
        EXPECT_EQ(text.GetString(), c.text) << c.label;
    }
}
