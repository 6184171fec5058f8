/*
 * Builds the title and body of a plain-text About box by appending to two strings the caller owns.
 * Both are overwritten first, so earlier content is lost. Optional facts pass through IsGiven,
 * which treats null and empty alike, and their whole line is left out when missing.
 */
#include "Vantry/Audio/Plugin/AboutBoxText.h"

#include "Vantry/Audio/DSP/ProductInfo.h"

namespace Vantry::Audio::Plugin {

namespace {

bool IsGiven(const char* pText)
{
    return pText && *pText;
}

void AppendLine(Core::CCharString& text, const char* pLabel, const char* pValue)
{
    text.Append(pLabel);
    text.Append(pValue);
}

} // namespace

void ComposeAboutBoxText(const DSP::IConstProductInfo* pProduct, const SAboutSkinFacts& skin, bool showSkinItems,
                         Core::CCharString& title, Core::CCharString& text)
{
    title = "About ";
    text = "";
    if (pProduct)
    {
        title.Append(pProduct->GetName());
        text.Append(pProduct->GetName());
        // With version 1.2 and maker M the first line reads "Name (v1.2), by M"; either part can
        // be absent without the other.
        if (IsGiven(pProduct->GetVersion()))
        {
            AppendLine(text, " (v", pProduct->GetVersion());
            text.Append(")");
        }
        if (IsGiven(pProduct->GetManufacturer()))
            AppendLine(text, ", by ", pProduct->GetManufacturer());
    }
    else
    {
        title.Append("This Plug-in");
        text.Append("This Plug-in");
    }
    if (showSkinItems)
    {
        if (IsGiven(skin.pName))
            AppendLine(text, "\nSkin: ", skin.pName);
        if (IsGiven(skin.pAuthor))
            AppendLine(text, "\nSkin design: ", skin.pAuthor);
        if (IsGiven(skin.pComment))
            AppendLine(text, "\nSkin comment: ", skin.pComment);
        // Unlike the skin lines above, this one appears even without a value, with nothing after
        // the label.
        AppendLine(text, "\nORBIX engine version: ", skin.pEngineVersion ? skin.pEngineVersion : "");
    }
    if (pProduct)
        AppendLine(text, "\n\nCopyright ", pProduct->GetLegalNotice());
    AppendLine(text, "\n\nPowered by Quillon Audio\n", kAboutWebHost);
}

} // namespace Vantry::Audio::Plugin
