#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <string>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Support/BuiltLocale.h"

namespace VantryTest {

// Makes a locale whose decimal separator is a comma the global locale (C and C++) for
// the life of the object, and restores the previous ones after. Uses an installed German
// or French locale, or builds de_DE.UTF-8 from the system's locale sources into a temp
// folder (LOCPATH) when none is installed. IsActive tells whether it worked.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previousC = current != nullptr ? current : "C";
        m_previousCpp = std::locale();
        m_active = TryInstalled() || TryBuilt();
    }

    ~CommaDecimalLocale()
    {
        std::locale::global(m_previousCpp);
        std::setlocale(LC_ALL, m_previousC.c_str());
    }

    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool IsActive() const { return m_active; }
    const std::string& GetName() const { return m_name; }

private:
    bool TryInstalled()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"})
        {
            if (Activate(name))
                return true;
        }
        return false;
    }

    bool TryBuilt()
    {
        static const TestSupport::CBuiltLocale s_built("de_DE", "UTF-8", "de_DE.UTF-8");
        return s_built.UseLocPath() && Activate("de_DE.UTF-8");
    }

    bool Activate(const char* name)
    {
#if defined(__SANITIZE_ADDRESS__)
        // The C library keeps the LOCPATH search list of a new locale for good.
        const __lsan::ScopedDisabler disabler;
#endif
        try
        {
            const std::locale locale(name);
            if (std::use_facet<std::numpunct<char>>(locale).decimal_point() != ',')
                return false;
            std::locale::global(locale);
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
        const std::lconv* conventions = std::localeconv();
        if (conventions == nullptr || conventions->decimal_point[0] != ',')
            return false;
        m_name = name;
        return true;
    }

    std::string m_previousC;
    std::locale m_previousCpp;
    std::string m_name;
    bool m_active = false;
};

} // namespace VantryTest
