/*
 * Checks the description objects for products, filters and packages: the fallbacks for missing
 * texts, what copying takes over, and when change events fire. A setter fires when the value
 * differs, while CopyFrom goes through the differing values and then fires a closing event in any
 * case. The tests count events through a small listener, and a stub source with null texts shows
 * how null is carried through copies. Listeners are removed at the end of each test that adds
 * them.
 */
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Core/TCommand.h"

#include <gtest/gtest.h>

using namespace Vantry::Audio::DSP;

namespace {

// Counts the change events of one description.
struct SEventCounter
{
    int count = 0;
    void OnChanged() { ++count; }
    // The command is bound to this object's address, so the counter has to stay in place while it
    // is registered as a listener.
    Vantry::Core::TCommand<SEventCounter> command{this, &SEventCounter::OnChanged};
};

// A source that answers null for version and legal notice.
class CNullTextsProduct : public virtual IConstProductInfo
{
public:
    const char* GetName() const override { return "Name"; }
    const char* GetComment() const override { return "Comment"; }
    const Vantry::Runtime::IClonableNamedObjectsFactory* GetMetadata() const override { return nullptr; }
    Vantry::Core::IEventProvider& GetInfoChangedEvent() const override { return m_Event; }
    const char* GetManufacturer() const override { return "Maker"; }
    const char* GetShortName() const override { return "Short"; }
    const char* GetVersion() const override { return nullptr; }
    const char* GetLegalNotice() const override { return nullptr; }

private:
    // Mutable because the const getter has to hand out a non-const event provider.
    mutable Vantry::Core::CEventProvider m_Event;
};

} // namespace

TEST(FilterProductInfo, FieldsAndShortNameFallback)
{
    const CFilterProductInfo info("Maker", "Product", "2.3", "(c)", "Comment", 3, nullptr);
    EXPECT_STREQ(info.GetManufacturer(), "Maker");
    EXPECT_STREQ(info.GetName(), "Product");
    EXPECT_STREQ(info.GetVersion(), "2.3");
    EXPECT_STREQ(info.GetLegalNotice(), "(c)");
    EXPECT_STREQ(info.GetComment(), "Comment");
    EXPECT_EQ(info.GetCategory(), 3);
    // The null short name passed above falls back to the product name.
    EXPECT_STREQ(info.GetShortName(), "Product");

    const CFilterProductInfo empty;
    EXPECT_EQ(empty.GetCategory(), 13);
    EXPECT_STREQ(empty.GetManufacturer(), "");
    EXPECT_STREQ(empty.GetShortName(), "");

    const CFilterProductInfo withShort("Maker", "Product", "1", "", "", 0, "P");
    EXPECT_STREQ(withShort.GetShortName(), "P");
}

TEST(FilterProductInfo, CopiesTakeTheNameAsShortName)
{
    const CFilterProductInfo source("Maker", "Product", "2.3", "(c)", "Comment", 3, nullptr);
    // Copying reads the source through its getters' results, so the fallback "Product" arrives as
    // a short name in its own right and no longer follows the name.
    const CFilterProductInfo copy(source);
    EXPECT_STREQ(copy.GetShortName(), "Product");
    EXPECT_EQ(copy.GetCategory(), 3);
    EXPECT_STREQ(copy.GetComment(), "Comment");
    CFilterProductInfo other;
    other.CopyFrom(source);
    EXPECT_STREQ(other.GetShortName(), "Product");
    EXPECT_STREQ(other.GetLegalNotice(), "(c)");
    // The short name is now its own: renaming does not change it.
    other.SetName("Renamed");
    EXPECT_STREQ(other.GetShortName(), "Product");

    const CProductInfo productCopy(source);
    EXPECT_STREQ(productCopy.GetShortName(), "Product");
    EXPECT_STREQ(productCopy.GetVersion(), "2.3");
}

TEST(FilterProductInfo, SettersFireOnlyOnChange)
{
    CFilterProductInfo info("Maker", "Product", "1", "", "", 3);
    SEventCounter events;
    info.GetChangedEvent().AddListener(&events.command);
    info.SetCategory(3);
    info.SetManufacturer("Maker");
    info.SetVersion("1");
    // Null counts as equal to the empty legal notice already held, so this call fires nothing
    // either.
    info.SetLegalNotice(nullptr);
    EXPECT_EQ(events.count, 0);
    info.SetCategory(4);
    info.SetVersion("2");
    EXPECT_EQ(events.count, 2);
    EXPECT_EQ(info.GetCategory(), 4);
    // Locals are destroyed in reverse order, so the counter would go before the info that refers
    // to its command; the listener is therefore removed while both exist.
    info.GetChangedEvent().RemoveAllListeners(&events.command);
}

TEST(FilterProductInfo, CopyFromFiresEvenWhenNothingDiffers)
{
    const CFilterProductInfo source("Maker", "Product", "1", "(c)", "", 3, "P");
    CFilterProductInfo info(source);
    SEventCounter events;
    info.GetChangedEvent().AddListener(&events.command);
    // Source and target are equal, so the single event counted is the closing one.
    info.CopyFrom(source);
    EXPECT_EQ(events.count, 1);
    const CFilterProductInfo changed("Other", "Product", "2", "(c)", "", 3, "P");
    events.count = 0;
    info.CopyFrom(changed);
    // Manufacturer and version differ, then the closing event.
    EXPECT_EQ(events.count, 3);
    EXPECT_STREQ(info.GetManufacturer(), "Other");
    info.GetChangedEvent().RemoveAllListeners(&events.command);
}

TEST(ProductInfo, NullVersionAndLegalNoticeStayNull)
{
    const CNullTextsProduct source;
    const CProductInfo info(source);
    EXPECT_EQ(info.GetVersion(), nullptr);
    EXPECT_EQ(info.GetLegalNotice(), nullptr);
    EXPECT_STREQ(info.GetShortName(), "Short");
    EXPECT_STREQ(info.GetManufacturer(), "Maker");

    // Starts with real texts for version and legal notice, to show that copying replaces them with
    // null instead of skipping null values.
    CProductInfo about("", "", "1.0", "(c)", "");
    SEventCounter events;
    about.GetChangedEvent().AddListener(&events.command);
    about.CopyFrom(source);
    EXPECT_EQ(about.GetVersion(), nullptr);
    EXPECT_EQ(about.GetLegalNotice(), nullptr);
    EXPECT_STREQ(about.GetName(), "Name");
    // Legal notice, short name, version, manufacturer, closing event.
    EXPECT_EQ(events.count, 5);
    events.count = 0;
    about.CopyFrom(source);
    // Short name and manufacturer are now equal and stay silent. Beyond the closing event, the
    // other two come from version and legal notice: null copied over null still counts as a
    // change.
    EXPECT_EQ(events.count, 3);
    about.GetChangedEvent().RemoveAllListeners(&events.command);

    const CProductInfo made("M", "N", nullptr, nullptr, "C");
    // The constructor keeps null as well, so callers must be ready for a null version, while a
    // short name not given still falls back to the name.
    EXPECT_EQ(made.GetVersion(), nullptr);
    EXPECT_STREQ(made.GetShortName(), "N");
}

TEST(PackageInfo, HoldsAndCopiesItsTexts)
{
    const CPackageInfo source("Quillon Audio", "Morlin", nullptr);
    CPackageInfo copy;
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.GetManufacturer(), "Quillon Audio");
    EXPECT_STREQ(copy.GetName(), "Morlin");
    // Unlike a product's version, a null sub folder is read back as an empty string.
    EXPECT_STREQ(copy.GetDataSubFolder(), "");
}
