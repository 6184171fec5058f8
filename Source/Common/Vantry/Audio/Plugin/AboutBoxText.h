#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::Audio::DSP {
class IConstProductInfo;
}

namespace Vantry::Audio::Plugin {

// The maker's web host, on the last line of the text About box.
inline constexpr const char* kAboutWebHost = "www.quillon-audio.example";

// What the About box tells of the editor's skin.
struct SAboutSkinFacts
{
    const char* pName = nullptr;
    const char* pAuthor = nullptr;
    const char* pComment = nullptr;
    const char* pEngineVersion = nullptr;
};

// The title and text of the informational About box shown when the product has no About skin:
// the product (or "This Plug-in" without a description), the skin lines when showSkinItems is
// set, the copyright and the maker's lines.
void ComposeAboutBoxText(const DSP::IConstProductInfo* pProduct, const SAboutSkinFacts& skin, bool showSkinItems,
                         Core::CCharString& title, Core::CCharString& text);

} // namespace Vantry::Audio::Plugin
