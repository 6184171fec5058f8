#pragma once

// Included by one source of each test program whose hosted editors open in headless views:
// their native parents are the views themselves, as on macOS, unless a test turns it off
// (the editors under an X server of their own).

#include "Vantry/Audio/Plugin/CHostedEditorParent.h"

namespace ViewsAsEditorParents {

inline const bool kSet = [] {
    Vantry::Audio::Plugin::CHostedEditorParent::SetViewsAsParentsForTesting(true);
    return true;
}();

} // namespace ViewsAsEditorParents
