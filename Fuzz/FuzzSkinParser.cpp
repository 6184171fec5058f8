// A skin document of any bytes through the skin parser: directives, variables, definitions and
// includes, with recording handlers for a few elements. It must end without a crash.

#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class CCountStart : public Vantry::AppEngine::CSkinParser::IStartCommand
{
public:
    bool Execute(const Vantry::Containers::IConstNamedAttributes& attributes) override
    {
        return attributes.GetValue("fail") == nullptr;
    }
};

class CCountEnd : public Vantry::AppEngine::CSkinParser::IEndCommand
{
public:
    bool Execute() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(pData), size);
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser(&log);
    for (const char* pTag : {"SKIN", "MODEL", "PARAM", "WIDGET", "LAYER"})
    {
        parser.SetElementStartHandler(pTag, new CCountStart);
        parser.SetElementEndHandler(pTag, new CCountEnd);
    }
    parser.ParseString(text.c_str());
    return 0;
}
