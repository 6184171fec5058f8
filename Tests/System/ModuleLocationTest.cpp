// Location of loaded modules.

#include <gtest/gtest.h>

#include "Vantry/System/CModuleLocation.h"

#include <CoreFoundation/CoreFoundation.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Vantry::System;

namespace {

// Its address gives the tests a spot that surely lies in the test program's own code.
int FunctionOfTheTestProgram(int value)
{
    return value + 1;
}

const std::string& ExecutablePath()
{
    // Read once and kept, as the link's target is the full path of the running binary.
    static const std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
    return path;
}

void* BaseOf(const void* address)
{
    // dladdr returns 0 for an address that no loaded module covers; info then stays zeroed and the
    // answer is null.
    Dl_info info{};
    EXPECT_NE(dladdr(address, &info), 0);
    return info.dli_fbase;
}

} // namespace

TEST(ModuleLocationTest, MainExecutable)
{
    const CModuleLocation main;
    EXPECT_EQ(std::string(main.GetPath()), ExecutablePath());
    EXPECT_STREQ(main.GetFileName(), "TestSystem");
    EXPECT_EQ(main.GetBaseAddress(), BaseOf(reinterpret_cast<const void*>(&FunctionOfTheTestProgram)));

    const CModuleLocation fromFunction(&FunctionOfTheTestProgram);
    EXPECT_EQ(std::string(fromFunction.GetPath()), ExecutablePath()) << "the executable's real path";
    EXPECT_EQ(fromFunction.GetBaseAddress(), main.GetBaseAddress());

    // This class lives in the module that links the framework: here, the test program.
    const CModuleLocation own(static_cast<void (*)()>(nullptr));
    EXPECT_EQ(std::string(own.GetPath()), ExecutablePath());
}

TEST(ModuleLocationTest, SharedLibrary)
{
    // CFRelease comes from a shared library, so its address must lead to that library and not to
    // the executable, whose base is compared last.
    const CModuleLocation platform(&CFRelease);
    const std::string path = platform.GetPath();
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_STREQ(platform.GetFileName(), "libVantryPlatform.so");
    EXPECT_EQ(platform.GetBaseAddress(), BaseOf(reinterpret_cast<const void*>(&CFRelease)));
    EXPECT_NE(platform.GetBaseAddress(), CModuleLocation().GetBaseAddress());
}

TEST(ModuleLocationTest, AddressOutsideEveryModuleFallsBackToTheExecutable)
{
    // A heap block belongs to no loaded module. The path then falls back to the executable, but
    // the base stays the address passed in, which is why a null data pointer gives a null base
    // here.
    const auto heap = std::make_unique<int>(0);
    const CModuleLocation outside(static_cast<const void*>(heap.get()));
    EXPECT_EQ(std::string(outside.GetPath()), ExecutablePath());
    EXPECT_EQ(outside.GetBaseAddress(), heap.get()) << "the given address is kept";

    const CModuleLocation null(static_cast<const void*>(nullptr));
    EXPECT_EQ(std::string(null.GetPath()), ExecutablePath());
    EXPECT_EQ(null.GetBaseAddress(), nullptr);
}
