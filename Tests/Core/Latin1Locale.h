#pragma once

#include <cctype>
#include <clocale>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Support/BuiltLocale.h"

namespace VantryTest {

// Makes a single-byte Latin-1 locale, in which 0xC4 lower-cases to 0xE4, the C library's
// global locale for the life of the object, and restores the previous one after. Uses an
// installed one, or builds de_DE.ISO-8859-1. IsActive tells whether it worked.
class Latin1Locale
{
public:
    Latin1Locale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_active = TryInstalled() || TryBuilt();
    }

    ~Latin1Locale() { std::setlocale(LC_ALL, m_previous.c_str()); }

    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    bool IsActive() const { return m_active; }

private:
    bool TryInstalled()
    {
        for (const char* name : {"de_DE.ISO-8859-1", "de_DE.iso88591", "en_US.ISO-8859-1", "en_US.iso88591"})
        {
            if (Activate(name))
                return true;
        }
        return false;
    }

    bool TryBuilt()
    {
        static const TestSupport::CBuiltLocale s_built("de_DE", "ISO-8859-1", "de_DE.ISO-8859-1");
        return s_built.UseLocPath() && Activate("de_DE.ISO-8859-1");
    }

    static bool Activate(const char* name)
    {
#if defined(__SANITIZE_ADDRESS__)
        // The C library keeps the LOCPATH search list of a new locale for good.
        const __lsan::ScopedDisabler disabler;
#endif
        if (!std::setlocale(LC_ALL, name))
            return false;
        // Not a constant: the compiler would fold tolower of one in the C locale.
        volatile int upper = 0xC4;
        return std::tolower(upper) == 0xE4;
    }

    std::string m_previous;
    bool m_active = false;
};

} // namespace VantryTest
