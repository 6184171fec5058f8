// NSSearchPathForDirectoriesInDomains under a moved home.

#include <gtest/gtest.h>

#include <Foundation/Foundation.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment
{
public:
    // The name is kept as a bare pointer, so it has to outlive the object; the tests pass string
    // literals. A null value unsets the variable, while "" leaves it set but empty, and the home
    // tests rely on that difference.
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // An empty optional means the variable did not exist before, so it is removed again rather
        // than set to "".
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::vector<std::string> Search(NSSearchPathDirectory directory, NSSearchPathDomainMask domains, BOOL expand = YES)
{
    id pool = Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init");
    NSArray* paths = NSSearchPathForDirectoriesInDomains(directory, domains, expand);
    std::vector<std::string> result;
    EXPECT_EQ(Msg<BOOL>(paths, "isKindOfClass:", objc_getClass("NSArray")), YES);
    NSUInteger count = Msg<NSUInteger>(paths, "count");
    // The strings are copied out before the pool drains, because UTF8String memory may go away
    // with it.
    for (NSUInteger i = 0; i < count; ++i)
        result.emplace_back(Msg<const char*>(Msg<id>(paths, "objectAtIndex:", i), "UTF8String"));
    Msg(pool, "drain");
    return result;
}

using Paths = std::vector<std::string>;

} // namespace

TEST(NSSearchPathTest, UserFoldersLiveUnderTheMovedHome)
{
    ScopedEnvironment home("VANTRY_HOME", "/tmp/vantry home/");
    // The slash that ends the home is not doubled in the result.
    EXPECT_EQ(Search(NSLibraryDirectory, NSUserDomainMask), Paths{"/tmp/vantry home/Library"});
    EXPECT_EQ(Search(NSDocumentDirectory, NSUserDomainMask), Paths{"/tmp/vantry home/Documents"});
    EXPECT_EQ(Search(NSApplicationDirectory, NSLocalDomainMask), Paths{"/Applications"});
    // The order counts: the user's folder comes before the local one.
    EXPECT_EQ(Search(NSApplicationDirectory, NSUserDomainMask | NSLocalDomainMask),
              (Paths{"/tmp/vantry home/Applications", "/Applications"}));
    EXPECT_EQ(Search(NSLibraryDirectory, NSAllDomainsMask), (Paths{"/tmp/vantry home/Library", "/Library"}));
    EXPECT_EQ(Search(NSLibraryDirectory, NSUserDomainMask, NO), Paths{"~/Library"});
    EXPECT_EQ(Search(NSDocumentDirectory, NSLocalDomainMask), Paths{});
    EXPECT_EQ(Search(NSSearchPathDirectory(14), NSUserDomainMask), Paths{}) << "a directory not provided";
}

TEST(NSSearchPathTest, HomeComesFromVantryHomeThenHome)
{
    {
        // Unset, not emptied: an empty VANTRY_HOME would stop the lookup before HOME, as the next
        // block shows.
        ScopedEnvironment moved("VANTRY_HOME", nullptr);
        ScopedEnvironment home("HOME", "/tmp/plain-home");
        EXPECT_EQ(Search(NSLibraryDirectory, NSUserDomainMask), Paths{"/tmp/plain-home/Library"});
    }
    {
        ScopedEnvironment moved("VANTRY_HOME", "");
        EXPECT_EQ(Search(NSLibraryDirectory, NSUserDomainMask | NSLocalDomainMask), Paths{"/Library"})
            << "set but empty: no home";
    }
    {
        ScopedEnvironment moved("VANTRY_HOME", "/");
        // A home of "/" gives one leading slash, not "//Documents".
        EXPECT_EQ(Search(NSDocumentDirectory, NSUserDomainMask), Paths{"/Documents"});
    }
}
