/*
 * Checks how a component bundle on disk becomes a list of hosted units, and how the three codes of
 * a listed unit become an adapter. Tests on made-up bundles write them into a temporary folder,
 * point the plug-in path at a folder there, and compare the listing with the expected codes and
 * names. A bundle that the registry is to know must be on disk before the path is set, because
 * setting the path also runs the scan. The codes of a listed entry are then fed back into adapter
 * creation, which ties the two halves together.
 */
#include <gtest/gtest.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/ScriptedUnit.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"

#include "Vantry/Audio/AUHost/AUComponents.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::Audio::AUHost::AUComponentEntry;
using Vantry::Audio::AUHost::AUComponentID;

// A temporary plug-in path; the registry is scanned again on entry and exit.
class CAUComponentsTest : public ::testing::Test
{
protected:
    // The variable is set before the rescan, since a scan run first would still see the previous
    // path. The holder lives in the fixture, so the path stays in force until the test ends.
    void UsePluginPath(const std::string& path)
    {
        pathVariable = std::make_unique<AUHostTest::CScopedEnvironment>("VANTRY_AU_PLUGIN_PATH", path.c_str());
        AudioComponentTestRescanBundles();
    }

    // The entries share one factory name, so tests vary only the codes and the name. A test that
    // needs a factory that cannot be found overwrites the field afterwards.
    static AUHostTest::SEntry ScriptedEntry(const std::string& type, const std::string& subtype,
        const std::string& manufacturer, const std::string& name)
    {
        AUHostTest::SEntry entry;
        entry.type = type;
        entry.subtype = subtype;
        entry.manufacturer = manufacturer;
        entry.name = name;
        entry.factory = "VantryScriptedUnitFactory";
        return entry;
    }

    // Declared as the first member so that it is destroyed last: the path and home holders and the
    // temporary folder are gone before this final scan runs. Placed below them, it would scan
    // while the test's path was still set and leave the test's components known to later tests.
    struct SRescanOnExit
    {
        ~SRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    AUHostTest::CTempFolder root;
    AUHostTest::CScopedEnvironment homeVariable{"VANTRY_HOME", AUHostTest::ProductHome().c_str()};
    std::unique_ptr<AUHostTest::CScopedEnvironment> pathVariable;
};

// A resource map of 'thng' resources with the given bytes.
std::string AUComponentsThngMap(const std::vector<std::string>& resources)
{
    // The layout is the four-byte mark, a four-byte count, then for each resource its type (4
    // bytes), id (2), length (4) and the bytes themselves. One resource of 16 bytes thus gives 4 +
    // 4 + 10 + 16 = 34 bytes.
    std::string map = "VRMP";
    // Appends the lowest given number of bytes of the value, most significant first, whatever the
    // byte order of the machine: word(128, 2) appends 0x00 and 0x80.
    auto word = [&map](std::uint32_t value, int bytes) {
        for (int i = bytes; i-- > 0;)
            map += static_cast<char>(value >> (8 * i));
    };
    word(static_cast<std::uint32_t>(resources.size()), 4);
    std::int16_t id = 128;
    for (const std::string& bytes : resources)
    {
        word(AUHostUnit::Code("thng"), 4);
        word(static_cast<std::uint32_t>(id++), 2);
        word(static_cast<std::uint32_t>(bytes.size()), 4);
        map += bytes;
    }
    return map;
}

// Joins the values as four-byte big-endian words, the form of a resource's content here; three
// words give 12 bytes.
std::string AUComponentsWords(std::initializer_list<std::uint32_t> words)
{
    std::string bytes;
    for (std::uint32_t value : words)
        for (int i = 4; i-- > 0;)
            bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

} // namespace

// The code is built from the first four UTF-8 bytes, the first one highest. Shorter text is filled
// with zero bytes at the low end, so "Vts" gives 0x56747300, and longer text is cut, so "abcdef"
// equals "abcd". Bytes are counted, not characters: the accented letter takes two, and with "xy"
// fills the code.
TEST(AUComponents, CFStringToOSType)
{
    const struct
    {
        const char* text;
        std::uint32_t code;
    } cases[] = {{"aufx", AUHostUnit::Code("aufx")}, {"Vts", 0x56747300u}, {"", 0u}, {"abcdef", AUHostUnit::Code("abcd")},
        {"\xC3\xA9xy", 0xC3A97879u}};
    for (const auto& c : cases)
    {
        CFStringRef text = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
        EXPECT_EQ(Vantry::Audio::AUHost::CFStringToOSType(text), c.code) << c.text;
        CFRelease(text);
    }
    EXPECT_EQ(Vantry::Audio::AUHost::CFStringToOSType(nullptr), 0u);
}

// Only the part before the first colon is returned. The registry is not rescanned between the two
// settings, so the answer follows the variable itself. The inner block ends the first setting
// before the second one starts.
TEST_F(CAUComponentsTest, ComponentsFolderIsTheFirstPluginPathFolder)
{
    {
        AUHostTest::CScopedEnvironment unset("VANTRY_AU_PLUGIN_PATH", "");
        EXPECT_STREQ(Vantry::Audio::AUHost::GetAUComponentsFolder().GetString(), "/Library/Audio/Plug-ins/Components");
    }
    AUHostTest::CScopedEnvironment set("VANTRY_AU_PLUGIN_PATH", "/a/b:/c");
    EXPECT_STREQ(Vantry::Audio::AUHost::GetAUComponentsFolder().GetString(), "/a/b");
}

TEST_F(CAUComponentsTest, ListsAcceptedKnownComponentsInOrderWithTheirNames)
{
    // The second entry has a type that is not accepted, so it drops out and the other three keep
    // their order from the property list. The third has a manufacturer of three letters, which
    // must match the registry's zero-filled code for the unit to be found.
    const std::string bundle = AUHostTest::MakeBundle(root, "plugins", "Two",
        AUHostTest::InfoPlist("Two",
            {ScriptedEntry("aumu", "scb1", "Vtst", "Vendor: Plug"), ScriptedEntry("xxxx", "scb0", "Vtst", "Other"),
                ScriptedEntry("aufx", "scb2", "Vts", "Whole Name"), ScriptedEntry("aufx", "scb3", "Vtst", ":Colon")}),
        AUHostTest::ModuleA());
    UsePluginPath(root / "plugins");

    const std::vector<AUComponentEntry> entries = Vantry::Audio::AUHost::ListAUComponents(bundle.c_str());
    // Fatal on a mismatch, because the loop below indexes a table of exactly three rows.
    ASSERT_EQ(entries.size(), 3u);
    // A name of the form "Vendor: Plug" is listed without its vendor part. A name with no colon
    // stays whole, and so does one that begins with the colon, as there is no vendor text before
    // it.
    const struct
    {
        OSType type, subType, manufacturer;
        const char* name;
    } expected[] = {{AUHostUnit::Code("aumu"), AUHostUnit::Code("scb1"), AUHostUnit::Code("Vtst"), "Plug"},
        {AUHostUnit::Code("aufx"), AUHostUnit::Code("scb2"), 0x56747300u, "Whole Name"},
        {AUHostUnit::Code("aufx"), AUHostUnit::Code("scb3"), AUHostUnit::Code("Vtst"), ":Colon"}};
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].type, expected[i].type) << i;
        EXPECT_EQ(entries[i].subType, expected[i].subType) << i;
        EXPECT_EQ(entries[i].manufacturer, expected[i].manufacturer) << i;
        EXPECT_STREQ(entries[i].name.GetString(), expected[i].name) << i;
    }

    // The caller owns the returned adapter. It splits the registered name itself: the part before
    // the colon becomes the manufacturer, and a music device reports category 1.
    std::unique_ptr<Vantry::Audio::AUHost::CAUPluginAdapter> adapter(
        Vantry::Audio::AUHost::CreateAUPluginAdapter({entries[0].type, entries[0].subType, entries[0].manufacturer}));
    ASSERT_NE(adapter, nullptr);
    EXPECT_STREQ(adapter->GetProductInfo().GetName(), "Plug");
    EXPECT_STREQ(adapter->GetProductInfo().GetManufacturer(), "Vendor");
    EXPECT_EQ(adapter->GetProductInfo().GetCategory(), 1);
    // The new adapter is created before reset destroys the old one, so for a moment both exist.
    adapter.reset(
        Vantry::Audio::AUHost::CreateAUPluginAdapter({entries[2].type, entries[2].subType, entries[2].manufacturer}));
    ASSERT_NE(adapter, nullptr);
    EXPECT_STREQ(adapter->GetProductInfo().GetName(), ":Colon");
    EXPECT_STREQ(adapter->GetProductInfo().GetManufacturer(), "");
}

// Each bundle stops the listing at a different stage: a valid entry the registry lacks, no
// property list, one that does not parse, a string in place of the array, and an array whose items
// are a string and a dictionary with values of the wrong kinds.
TEST_F(CAUComponentsTest, UnknownComponentsAndBadBundlesListNothing)
{
    UsePluginPath(root / "plugins");
    // Outside the plug-in path: the registry does not know its component.
    const std::string unknown = AUHostTest::MakeBundle(root, "elsewhere", "Unknown",
        AUHostTest::InfoPlist("Unknown", {ScriptedEntry("aufx", "unkn", "Vtst", "Unknown")}), AUHostTest::ModuleA());
    const std::string noPlist = AUHostTest::MakeBundle(root, "elsewhere", "NoPlist", "", "");
    const std::string malformed = AUHostTest::MakeBundle(root, "elsewhere", "Malformed", "<plist><dict>", "");
    const std::string notArray = AUHostTest::MakeBundle(root, "elsewhere", "NotArray",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>AudioComponents</key><string>x</string></dict></plist>",
        "");
    const std::string badEntries = AUHostTest::MakeBundle(root, "elsewhere", "BadEntries",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>AudioComponents</key><array><string>x</string>"
        "<dict><key>type</key><integer>1635083896</integer><key>subtype</key><array/></dict></array></dict></plist>",
        "");
    for (const std::string& path : {unknown, noPlist, malformed, notArray, badEntries, root / "missing.component",
             std::string()})
        EXPECT_TRUE(Vantry::Audio::AUHost::ListAUComponents(path.c_str()).empty()) << path;
    // Tested apart from the loop, since a std::string cannot carry a null pointer.
    EXPECT_TRUE(Vantry::Audio::AUHost::ListAUComponents(nullptr).empty());
}

// Only when the "AudioComponents" give nothing; a resource shorter than three words is skipped.
TEST_F(CAUComponentsTest, FallsBackToThngResources)
{
    // Registers the unit within this process, so the registry can answer for it although no
    // plug-in path is set and the bundle has no executable.
    AUHostUnit::RegisterScriptedUnit();
    const std::string bundle = AUHostTest::MakeBundle(root, "elsewhere", "Legacy",
        AUHostTest::InfoPlist("Legacy", {ScriptedEntry("xxxx", "scrp", "Vtst", "Other")}), "");
    const std::string scripted =
        AUComponentsWords({kAudioUnitType_Effect, AUHostUnit::kScriptedSubtype, AUHostUnit::kScriptedManufacturer, 0});
    // The first resource has 8 bytes, only two words; the second is long enough but has a type
    // that is not accepted; the third is the real one. Finding it shows that a skipped resource
    // does not end the walk.
    root.MakeFile("elsewhere/Legacy.component/Contents/Resources/Resources.map",
        AUComponentsThngMap({scripted.substr(0, 8), AUComponentsWords({AUHostUnit::Code("xxxx"), 1, 2}), scripted}));

    const std::vector<AUComponentEntry> entries = Vantry::Audio::AUHost::ListAUComponents(bundle.c_str());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, kAudioUnitType_Effect);
    EXPECT_EQ(entries[0].subType, AUHostUnit::kScriptedSubtype);
    EXPECT_EQ(entries[0].manufacturer, AUHostUnit::kScriptedManufacturer);
    // The resource holds only numbers, so this name has to come from the registry.
    EXPECT_STREQ(entries[0].name.GetString(), "Scripted Unit");
}

// Creation fails at three points: an id of zeros, an id with no registered component, and a
// component whose factory function is not in its module.
TEST_F(CAUComponentsTest, CreationFailuresGiveNull)
{
    AUHostTest::SEntry broken = ScriptedEntry("aufx", "brkn", "Vtst", "Broken");
    broken.factory = "NoSuchFactory";
    AUHostTest::MakeBundle(root, "plugins", "Broken", AUHostTest::InfoPlist("Broken", {broken}), AUHostTest::ModuleA());
    UsePluginPath(root / "plugins");
    EXPECT_EQ(Vantry::Audio::AUHost::CreateAUPluginAdapter(AUComponentID{}), nullptr);
    EXPECT_EQ(Vantry::Audio::AUHost::CreateAUPluginAdapter({kAudioUnitType_Effect, AUHostUnit::Code("none"), 1}),
        nullptr);
    // This reaches the missing factory only while the constant equals the code of the entry's
    // "Vtst"; otherwise the lookup would already fail.
    EXPECT_EQ(Vantry::Audio::AUHost::CreateAUPluginAdapter(
                  {kAudioUnitType_Effect, AUHostUnit::Code("brkn"), AUHostUnit::kScriptedManufacturer}),
        nullptr);
}

// The bundle is not made here: it has to be present in the components folder given at build time.
// Its music-effect type is reported as category 0, unlike the 1 of a music device.
TEST_F(CAUComponentsTest, TheProductListsAndIsCreatedAsAMusicEffect)
{
    UsePluginPath(VANTRY_COMPONENTS_DIR);
    const std::string bundle = std::string(VANTRY_COMPONENTS_DIR) + "/Morlin Multi.component";
    const std::vector<AUComponentEntry> entries = Vantry::Audio::AUHost::ListAUComponents(bundle.c_str());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, AUHostUnit::Code("aumf"));
    EXPECT_STREQ(entries[0].name.GetString(), "Morlin Multi");
    std::unique_ptr<Vantry::Audio::AUHost::CAUPluginAdapter> adapter(
        Vantry::Audio::AUHost::CreateAUPluginAdapter({entries[0].type, entries[0].subType, entries[0].manufacturer}));
    ASSERT_NE(adapter, nullptr);
    EXPECT_STREQ(adapter->GetProductInfo().GetName(), "Morlin Multi");
    EXPECT_STREQ(adapter->GetProductInfo().GetManufacturer(), "Quillon Audio");
    EXPECT_EQ(adapter->GetProductInfo().GetCategory(), 0);
}

TEST_F(CAUComponentsTest, TheKitsGainEffectListsAndItsStateRoundTrips)
{
    // Type, manufacturer and factory keep the defaults of the entry, which have to fit the second
    // test module used here.
    AUHostTest::SEntry gain;
    gain.subtype = "tgbn";
    gain.name = "Vantry Tests: Gain";
    const std::string bundle =
        AUHostTest::MakeBundle(root, "plugins", "Gain", AUHostTest::InfoPlist("Gain", {gain}), AUHostTest::ModuleB());
    UsePluginPath(root / "plugins");
    const std::vector<AUComponentEntry> entries = Vantry::Audio::AUHost::ListAUComponents(bundle.c_str());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].name.GetString(), "Gain");
    const AUComponentID id{entries[0].type, entries[0].subType, entries[0].manufacturer};
    std::unique_ptr<Vantry::Audio::AUHost::CAUPluginAdapter> source(Vantry::Audio::AUHost::CreateAUPluginAdapter(id));
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->GetProductInfo().GetManufacturer(), "Vantry Tests");
    Vantry::Serialization::CMemDataObject state;
    ASSERT_TRUE(source->Serialize(state));
    // A separate instance reads the state, so loading cannot lean on anything the source still
    // holds.
    std::unique_ptr<Vantry::Audio::AUHost::CAUPluginAdapter> target(Vantry::Audio::AUHost::CreateAUPluginAdapter(id));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->DeSerialize(state));
}
