/*
 * Switches the calling thread to a shared "C" locale and back; calls to UseClassicLocaleOnThread
 * and RestoreThreadLocale belong in pairs.
 */
#include "Vantry/CoreUtilities/ThreadClassicLocale.h"

namespace Vantry::CoreUtilities {

locale_t GetClassicLocale()
{
    // Initialised once even when threads race here; a failed creation is remembered too.
    static const locale_t s_classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_classic;
}

locale_t UseClassicLocaleOnThread()
{
    const locale_t classic = GetClassicLocale();
    // A null argument makes uselocale a pure query, so the caller still gets a locale it can
    // restore.
    if (classic == static_cast<locale_t>(nullptr))
        return uselocale(static_cast<locale_t>(nullptr));
    return uselocale(classic);
}

void RestoreThreadLocale(locale_t previous)
{
    if (previous != static_cast<locale_t>(nullptr))
        uselocale(previous);
}

} // namespace Vantry::CoreUtilities
