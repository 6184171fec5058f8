#pragma once

// Points fontconfig at the test configuration (Tests/Support/fonts.conf: DejaVu only, a private
// cache) before the first font call, and releases fontconfig's and cairo's static data at exit
// so that LeakSanitizer sees a clean process. Include it in every test using fonts.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace FontTest {

// Set by a test whose hosted plug-in of another maker draws with cairo: such a plug-in keeps its
// fonts until the process ends, and cairo's static data must then stay.
inline std::atomic<bool> s_keepCairoStaticData{false};

inline bool UseTestFonts()
{
    namespace fs = std::filesystem;
    static const bool done = []
    {
        fs::path conf = fs::path(VANTRY_TESTS_DIR) / "Support" / "fonts.conf";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        const char* home = getenv("VANTRY_HOME");
        fs::path cache = home && *home ? fs::path(home) / ".cache" : fs::temp_directory_path() / "vantry-test-cache";
        std::error_code error;
        fs::create_directories(cache, error);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        // Run in reverse order: cairo lets go of its fonts before fontconfig goes.
        atexit([] { FcFini(); });
        atexit([] {
            if (!s_keepCairoStaticData.load())
                cairo_debug_reset_static_data();
        });
        return true;
    }();
    return done;
}

// Set while static objects are made, before any test makes a font.
inline const bool s_testFontsUsed = UseTestFonts();

} // namespace FontTest
