#pragma once

// Plug-in bundles made on disk for the bundle and registry tests: a folder
// "<name>.component" with an Info.plist and, as its executable, a copy of one of the two
// test modules.

#include <CoreFoundation/CoreFoundation.h>

#include "System/FileSystemTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace AUHostTest {

using FileSystemTest::CScopedEnvironment;
using FileSystemTest::CTempFolder;

// One entry of "AudioComponents"; an empty text leaves the key out.
struct SEntry
{
    std::string type = "aufx";
    std::string subtype;
    std::string manufacturer = "Vtst";
    std::string name;
    std::string version = "65536";
    std::string factory = "VantryTestGainFactory";
};

inline std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

inline std::string InfoPlist(const std::string& executable, const std::vector<SEntry>& entries,
                             const std::string& identifier = "com.example.test")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    text += "\t<key>CFBundleIdentifier</key>\n\t<string>" + Escaped(identifier) + "</string>\n";
    if (!executable.empty())
        text += "\t<key>CFBundleExecutable</key>\n\t<string>" + Escaped(executable) + "</string>\n";
    text += "\t<key>AudioComponents</key>\n\t<array>\n";
    for (const SEntry& entry : entries)
    {
        text += "\t\t<dict>\n";
        auto add = [&](const char* key, const std::string& value, const char* kind) {
            if (!value.empty())
                text += std::string("\t\t\t<key>") + key + "</key><" + kind + ">" + Escaped(value) + "</" + kind +
                        ">\n";
        };
        add("type", entry.type, "string");
        add("subtype", entry.subtype, "string");
        add("manufacturer", entry.manufacturer, "string");
        add("name", entry.name, "string");
        add("version", entry.version, "integer");
        add("factoryFunction", entry.factory, "string");
        text += "\t\t</dict>\n";
    }
    text += "\t</array>\n</dict>\n</plist>\n";
    return text;
}

// Makes <folder>/<name>.component with the Info.plist text and the module (a path; empty:
// no executable file) as Contents/MacOS/<name>; answers the bundle's path.
inline std::string MakeBundle(const CTempFolder& root, const std::string& folder, const std::string& name,
                              const std::string& infoPlist, const std::string& module)
{
    const std::string bundle = root.MakeFolder(folder + "/" + name + ".component");
    if (!infoPlist.empty())
        root.MakeFile(folder + "/" + name + ".component/Contents/Info.plist", infoPlist);
    root.MakeFolder(folder + "/" + name + ".component/Contents/MacOS");
    if (!module.empty())
        std::filesystem::copy_file(module, bundle + "/Contents/MacOS/" + name);
    return bundle;
}

inline std::string ModuleA()
{
    return VANTRY_TEST_MODULE_A;
}

inline std::string ModuleB()
{
    return VANTRY_TEST_MODULE_B;
}

inline CFURLRef FolderURL(const std::string& path)
{
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), true);
}

inline std::string Text(CFStringRef string)
{
    if (!string)
        return "(null)";
    const char* bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    return bytes ? bytes : "";
}

inline std::string PathOf(CFURLRef url)
{
    char buffer[4096];
    return url && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof(buffer))
               ? buffer
               : "";
}

// The real path (the bundles keep real paths).
inline std::string Real(const std::string& path)
{
    return std::filesystem::canonical(path).string();
}

} // namespace AUHostTest
