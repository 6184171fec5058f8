#pragma once

#include <locale.h>

namespace Vantry::CoreUtilities {

// The process-wide "C" locale object for every category (made once, never freed); null
// when it cannot be made.
locale_t GetClassicLocale();

// Puts the "C" locale in effect for the calling thread alone and gives back the locale the
// thread had, to be handed to RestoreThreadLocale on the same thread. Other threads and the
// global locale are not touched.
locale_t UseClassicLocaleOnThread();
void RestoreThreadLocale(locale_t previous);

} // namespace Vantry::CoreUtilities
