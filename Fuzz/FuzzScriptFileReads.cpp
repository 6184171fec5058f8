// What a sandboxed script engine reads for any path, and what it does with any code. The fuzz
// folder (VANTRY_FUZZ_FOLDER, else the working folder) is the engine's only readable folder.
// First byte even: the rest is a path; whatever the engine opens must be a regular file inside
// the folder. First byte odd: the rest is code, compiled and run (with exec, XmlParseFile and
// LoadImageFile within reach) under the engine's bounds.

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/System/CanonicalPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using Vantry::AngelScriptEngine::CASEngine;

namespace {

struct SFuzzEngine
{
    SFuzzEngine() : engine(CASEngine::EProfile::kSandboxed)
    {
        const char* pFolder = std::getenv("VANTRY_FUZZ_FOLDER");
        folder = Vantry::System::CanonicalPath(pFolder != nullptr ? pFolder : ".");
        engine.SetReadableFolders({folder});
        engine.SetRunTimeBudget(50);
        engine.Init(&log);
        engine.LoadScriptAPIModule("Vn::Graphics");
    }

    Vantry::CoreUtilities::CMemMessageLog log;
    CASEngine engine;
    std::string folder;
};

SFuzzEngine& Engine()
{
    static SFuzzEngine s_engine;
    return s_engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1)
        return 0;
    SFuzzEngine& fuzz = Engine();
    const std::string text(reinterpret_cast<const char*>(pData + 1), size - 1);
    fuzz.log.Clear();
    if ((pData[0] & 1) == 0)
    {
        std::string canonical;
        const int descriptor = fuzz.engine.OpenFileToRead(text.c_str(), &canonical);
        if (descriptor >= 0)
        {
            struct stat status = {};
            const bool inside = canonical == fuzz.folder || canonical.rfind(fuzz.folder + "/", 0) == 0;
            if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || !inside)
                std::abort();
            close(descriptor);
        }
        return 0;
    }
    std::unique_ptr<CASEngine::CASScript> script(fuzz.engine.CreateScript(text.c_str(), &fuzz.log, "fuzz", 1));
    if (script != nullptr)
        script->Execute(&fuzz.log);
    fuzz.engine.CollectGarbage();
    return 0;
}
