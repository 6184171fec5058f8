// The principal-component analysis and directory scan actions, made by the model element
// factory's built-in table for ACTION elements of model documents, over files and folders
// written by the tests.

#include "ModelElementsTestSupport.h"
#include "Serialization/TestDataStream.h"
#include "Support/BuiltLocale.h"

#include "Vantry/AppEngine/AppModelViews.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/AppEngine/ModelActions/CPCAnalyzeAction.h"
#include "Vantry/AppEngine/ModelActions/CScanDirectoryAction.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <locale>
#include <mutex>
#include <string>
#include <vector>

namespace {

using AnalysisTexts = std::vector<std::string>;
using Vantry::AppEngine::ModelActions::CPCADataPropertyValue;
using Vantry::DataModel::Objects::ICaptureCustomProperty;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;
using Vantry::DataModel::Objects::ICollection;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureString;
using Vantry::Serialization::CMemDataObject;

// A model object answering a writable interface and its read-only one.
template <class Writable, class Const>
class TAnalysisItemObject : public Vantry::Runtime::IDynamicObject
{
public:
    // Only a reference is kept, so the wrapped object must outlive the wrapper and must not move
    // in memory.
    explicit TAnalysisItemObject(Writable& object) : m_Object(object) {}
    void* QueryInterface(const char* pId) override
    {
        // Ids are compared by their text, and a null id answers null. The cast to the exact
        // interface comes before the conversion to void*, because the caller turns the void* back
        // into that interface and a pointer to the whole object might have another address.
        if (pId && std::strcmp(pId, Vantry::Runtime::TTypeInfo<Writable>::Id()) == 0)
            return static_cast<Writable*>(&m_Object);
        if (pId && std::strcmp(pId, Vantry::Runtime::TTypeInfo<Const>::Id()) == 0)
            return static_cast<Const*>(&m_Object);
        return nullptr;
    }
    const void* QueryConstInterface(const char* pId) const override
    {
        // Casting the const away is harmless here: QueryInterface only hands out pointers and
        // changes nothing in the wrapper.
        return const_cast<TAnalysisItemObject*>(this)->QueryInterface(pId);
    }

private:
    Writable& m_Object;
};

// An item with the strings "name", "path", "relative_path", "absolute_path" and the params "x"
// and "y" (range -10 to 10).
class CAnalysisTestItem : public Vantry::DataModel::Objects::ICollectionItem
{
public:
    CAnalysisTestItem()
    {
        // Each wrapper refers to the string just appended. A deque keeps references to its
        // elements when it grows at the end; a vector would move them and leave the earlier
        // wrappers dangling.
        for (const char* pName : {"name", "path", "relative_path", "absolute_path"})
            m_Objects.emplace(pName, std::make_unique<TAnalysisItemObject<ICaptureString, IConstCaptureString>>(
                                         m_Strings.emplace_back()));
        for (const char* pName : {"x", "y"})
        {
            Vantry::DataModel::Objects::CCaptureParam& param = m_Params.emplace_back();
            // The range is set before the param can be found by name, so whoever writes a
            // coordinate through the item meets the limits already in place.
            param.GetDescription().SetMin(-10);
            param.GetDescription().SetMax(10);
            m_Objects.emplace(pName,
                              std::make_unique<TAnalysisItemObject<ICaptureParam, IConstCaptureParam>>(param));
        }
    }
    void Disconnect() override {}
    Vantry::Runtime::IDynamicObject* FindObject(const char* pName) override
    {
        // A std::string key cannot be made from a null pointer, so a null name is replaced before
        // the lookup. Names that are not in the map give null.
        auto found = m_Objects.find(pName ? pName : "");
        return found == m_Objects.end() ? nullptr : found->second.get();
    }

private:
    std::deque<Vantry::DataModel::Objects::CCaptureString> m_Strings;
    std::deque<Vantry::DataModel::Objects::CCaptureParam> m_Params;
    // Declared after the strings and params and so destroyed before them: no wrapper outlives the
    // object it refers to.
    std::map<std::string, std::unique_ptr<Vantry::Runtime::IDynamicObject>> m_Objects;
};

// A collection that owns its items and creates them on demand, so an action under test can resize
// it and fill in the strings and params. It raises neither of its events, not even when the count
// changes.
class CAnalysisTestCollection : public ICollection
{
public:
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    void SetCount(int count) override
    {
        // A negative count is taken as zero, as the cast to size_t would turn it into a huge size.
        // Shrinking destroys the items at the end; growing keeps the existing items and their
        // values, so a test that wants to see an action clear the collection has to fill it first.
        m_Items.resize(static_cast<size_t>(std::max(count, 0)));
        // resize leaves null pointers in the new slots. Filling them here keeps the rule that
        // GetItem returns an item for every index below the count.
        for (auto& pItem : m_Items)
            if (!pItem)
                pItem = std::make_unique<CAnalysisTestItem>();
    }
    Vantry::Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_Changing; }
    Vantry::Core::IEventProvider& GetChangedEvent() override { return m_Changed; }
    Vantry::DataModel::Objects::ICollectionItem* GetItem(int index) const override
    {
        // An index outside the collection gives null instead of failing, which ItemObject relies
        // on for its own check.
        return index >= 0 && index < GetCount() ? m_Items[static_cast<size_t>(index)].get() : nullptr;
    }
    bool PreCompile() override { return true; }
    void Disconnect() override {}

private:
    std::vector<std::unique_ptr<CAnalysisTestItem>> m_Items;
    Vantry::Core::TArgEventProvider<int> m_Changing;
    Vantry::Core::CEventProvider m_Changed;
};

// Fixture for the tests below: it puts its three collections into the model, builds a document
// body around them, runs actions by id and reads back what they wrote.
class ModelAnalysisActionsTest : public TestSupport::CModelElementsTest
{
protected:
    // The model belongs to the base class and outlives the members of this one, but it holds
    // pointers to the three collections. Clearing it in the destructor body lets go of them while
    // they still exist.
    ~ModelAnalysisActionsTest() override { model.Clear(); }

    // The collections "files", "dirs" and "points" are the test's.
    bool BuildAnalysis(const std::string& body,
                       const std::function<void(Vantry::AppEngine::CSkinModelFactory&)>& setUp = {})
    {
        // The pairs hold references, so the address passed on is that of the fixture's own
        // collection and not of a copy. An id the model already has is left alone, which lets one
        // test build more than one document.
        for (auto& [pId, collection] : {std::pair<const char*, CAnalysisTestCollection&>{"files", files},
                                        {"dirs", dirs}, {"points", points}})
            if (!model.GetObjects().Find(pId))
                model.AddCollection(pId, &collection, nullptr, 0);
        return Build(body, false, setUp);
    }
    // The item's object as I.
    template <class I>
    I& ItemObject(CAnalysisTestCollection& collection, int index, const char* pName)
    {
        // An index past the end and a name the item does not have both end in a null pointer,
        // reported below with the name and the index.
        auto* pObject = collection.GetItem(index) ? collection.GetItem(index)->FindObject(pName) : nullptr;
        auto* pInterface = pObject ? Vantry::Runtime::QueryInterfaceAs<I>(pObject) : nullptr;
        EXPECT_NE(pInterface, nullptr) << pName << " " << index;
        return *pInterface;
    }
    void Run(const char* pId)
    {
        // Execute is reached through the read-only action interface, found by id just as the other
        // objects of the document are.
        auto* pAction = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(
            model.GetObjects().Find(pId));
        // A fatal assertion leaves only this helper, not the test that called it: a wrong id is
        // recorded as a failure and the test runs on.
        ASSERT_NE(pAction, nullptr) << pId;
        pAction->Execute();
    }
    // Finds an object of the built model by its id and returns it as I. The id must be one the
    // document or the fixture has added.
    template <class I>
    I& Object(const std::string& id)
    {
        auto* pObject = Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().Find(id.c_str()));
        EXPECT_NE(pObject, nullptr) << id;
        return *pObject;
    }
    const CPCADataPropertyValue* StoredAnalysis(const char* pId)
    {
        // The query returns a bare const void*, and the cast is right only because the id passed
        // is that of exactly this type. Ask again after each run instead of keeping the pointer,
        // since an action or SetValue puts a new value into the property.
        return static_cast<const CPCADataPropertyValue*>(
            Object<ICaptureCustomProperty>(pId).GetValue().QueryConstInterface(
                Vantry::AppEngine::ModelActions::kTypeCPCADataPropertyValue.pId));
    }
    // The item strings of the collection: "<name>|<relative_path>|<absolute_path>|<path>".
    AnalysisTexts Items(const char* pCollection)
    {
        AnalysisTexts items;
        ICollection& collection = Object<ICollection>(pCollection);
        for (int i = 0; i < collection.GetCount(); ++i)
        {
            std::string item;
            for (const char* pName : {"name", "relative_path", "absolute_path", "path"})
            {
                // The index is below the count, so the item exists; only the object within it may
                // be missing.
                auto* pObject = collection.GetItem(i)->FindObject(pName);
                auto* pString = pObject ? Vantry::Runtime::QueryInterfaceAs<ICaptureString>(pObject) : nullptr;
                // A string that is not there shows up as a question mark, so it fails the
                // comparison with readable text instead of ending the test program. A scanned file
                // gives for example "y.WAV|y.WAV|<root>/sub/y.WAV|sub/y.WAV".
                item += std::string(item.empty() ? "" : "|") + (pString ? pString->GetValue() : "?");
            }
            items.push_back(item);
        }
        return items;
    }

    // Serves as output for the scans, and as both input and output for the analysis that names it
    // as its io collection.
    CAnalysisTestCollection files;
    CAnalysisTestCollection dirs;
    CAnalysisTestCollection points;
    // Writes a preset holding the gain and frequency (absent when negative).
    void WritePreset(const std::string& relative, double gain, double frequency)
    {
        // The elements match the paths the documents give, such as "Preset/Gain/value": the names
        // below the root element, then the attribute.
        std::string body = "<Root><Preset>";
        // std::to_string writes six decimals and follows the C locale, so 0.2 becomes "0.200000"
        // but could become "0,200000" under a German one. Presets therefore have to be written
        // before a test changes the global locale.
        if (gain >= 0)
            body += "<Gain value=\"" + std::to_string(gain) + "\"/>";
        if (frequency >= 0)
            body += "<Freq value=\"" + std::to_string(frequency) + "\"/>";
        folder.MakeFile(relative, body + "</Preset></Root>");
    }
};

std::string AnalysisFixed(double value)
{
    // Large enough for any finite double: at most 309 digits before the point, the sign, the point
    // and 20 decimals come to 331 characters.
    char buffer[400];
    // std::to_chars ignores the locale and always writes a point, so 0.5 gives
    // "0.50000000000000000000". It adds no terminating zero, hence the end pointer in the next
    // line.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    return std::string(buffer, result.ptr);
}

} // namespace

// Follows one analysis from files to results: the wildcard selects files whatever the case of
// their extension, each param's range turns a file's number into a position, and the projection
// ends up in the property, the text, the accuracy param and the collection.
TEST_F(ModelAnalysisActionsTest, AnalysisReadsThePathsOfEachFileAndPublishesTheProjection)
{
    WritePreset("presets/a.xml", 0.2, 100);
    WritePreset("presets/sub/b.xml", 0.8, 300);
    WritePreset("presets/c.xml", -1, 900); // no gain: its default position
    WritePreset("presets/d.txt", 0.1, 100); // not matched
    // Matches the wildcard but is not well-formed XML. It must be passed over without ending the
    // run, so three samples are expected from four matching files.
    folder.MakeFile("presets/broken.xml", "<Root><Preset>");
    // The wildcard is in capitals while the files end in ".xml", and the root path ends in a
    // semicolon that leaves an empty entry behind it. Neither may change which files are found.
    ASSERT_TRUE(BuildAnalysis(R"X(<PARAM id="gain" max="1" default="0.5"/><PARAM id="freq" max="1000" default="500"/>
        <PROPERTY id="pca"/><STRING id="results"/><PARAM id="accuracy" max="1"/><STRING id="current"/>
        <ACTION id="analyze" type="PCAnalyze" property_id="pca" param_ids="gain;freq"
                param_paths="Preset/Gain/value;Preset/Freq/value" wildcards="*.XML" root_path=")X" +
                              folder / "presets" + R"X(;" results_string_id="results" results_collection_id="points"
                accuracy_param_id="accuracy" current_file_path_string_id="current"/>)X"))
        << ::testing::PrintToString(Messages());
    // The action runs under a locale with a decimal comma: it must still read "0.200000" from the
    // presets and write its result text with points.
    static TestSupport::CBuiltLocale built("de_DE", "UTF-8", "de_DE.UTF-8");
    built.UseLocPath();
    // Starts as a copy of the current global locale. If the German locale cannot be created, its
    // constructor throws, this copy stays as it is and the test goes on without the change.
    std::locale before;
    try
    {
        before = std::locale::global(std::locale("de_DE.UTF-8"));
    }
    catch (const std::runtime_error&)
    {
    }
    Run("analyze");
    // The global locale belongs to the whole process, so it is put back before anything is
    // compared and before another test runs.
    std::locale::global(before);

    const CPCADataPropertyValue* pStored = StoredAnalysis("pca");
    ASSERT_NE(pStored, nullptr);
    const Eigen::MatrixXd& samples = pStored->GetModel().GetSamples();
    // One row for each readable file. The broken document adds none, and d.txt does not match the
    // wildcard.
    ASSERT_EQ(samples.rows(), 3);
    // Sorted walk: a.xml, c.xml, then sub/b.xml; values as positions.
    const double expected[3][2] = {{0.2, 0.1}, {0.5, 0.9}, {0.8, 0.3}};
    // Traced for c.xml: no gain leaves the default 0.5 on a range up to 1, and a frequency of 900
    // on a range up to 1000 is position 0.9.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(samples(r, c), expected[r][c], 1e-12) << r << "," << c;

    const Eigen::MatrixXd projected = pStored->GetModel().ProjectSamples();
    const char* names[] = {"a", "c", "b"};
    std::string text;
    // Column 1 of the projection comes first and column 0 second. The x and y of the items below
    // use the same order, so the text and the collection have to change together.
    for (int r = 0; r < 3; ++r)
        text += std::string(names[r]) + ";" + AnalysisFixed(projected(r, 1)) + ";" + AnalysisFixed(projected(r, 0)) +
                "\n";
    EXPECT_EQ(Object<ICaptureString>("results").GetValue(), text);
    EXPECT_DOUBLE_EQ(Object<ICaptureParam>("accuracy").GetValue(), pStored->GetModel().GetExplainedVariance(2));
    // After the run the string still names the last file that was read, which is the last one of
    // the sorted walk.
    EXPECT_EQ(Object<ICaptureString>("current").GetValue(), folder / "presets/sub/b.xml");
    // The action sizes the collection itself: it was empty before the run and now has one item for
    // each sample.
    ASSERT_EQ(points.GetCount(), 3);
    EXPECT_STREQ(ItemObject<ICaptureString>(points, 2, "name").GetValue(), "b");
    EXPECT_DOUBLE_EQ(ItemObject<ICaptureParam>(points, 2, "x").GetValue(), projected(2, 1));
    EXPECT_DOUBLE_EQ(ItemObject<ICaptureParam>(points, 2, "y").GetValue(), projected(2, 0));
}

// Two ways to get no usable input: lists of params and paths that differ in length, and a listed
// file that does not exist. The second part also covers an analysis of a single variable.
TEST_F(ModelAnalysisActionsTest, FilesThatDoNotLineUpAddNoSample)
{
    WritePreset("in/a.xml", 0.2, 100);
    WritePreset("in/b.xml", 0.4, 200);
    // The first action has two params but three paths, so no value can be matched to its param.
    // The second has one of each and takes its files from a collection.
    ASSERT_TRUE(BuildAnalysis(R"X(<PARAM id="gain" max="1"/><PARAM id="freq" max="1000"/>
        <PROPERTY id="two"/><PROPERTY id="one"/>
        <ACTION id="three_paths" type="PCAnalyze" property_id="two" param_ids="gain;freq" root_path=")X" +
                              folder / "in" + R"X(" param_paths="Preset/Gain/value;Preset/Freq/value;Preset/Q/value"/>
        <ACTION id="single" type="PCAnalyze" property_id="one" param_ids="gain" io_files_collection_id="files"
                param_paths="Preset/Gain/value" results_collection_id="points" root_path=")X" +
                              folder / "in" + R"X("/>)X"));
    Run("three_paths");
    // Both files exist and can be read, yet neither adds a row. The property still receives an
    // analysis, only an empty one.
    EXPECT_EQ(StoredAnalysis("two")->GetModel().GetSamples().rows(), 0);

    // The io collection drives the input (paths resolved against the roots) and lists what was read.
    files.SetCount(3);
    // A relative path, found under the root folder. The third entry is absolute and is taken as it
    // stands.
    ItemObject<ICaptureString>(files, 0, "path").SetValue("b.xml");
    ItemObject<ICaptureString>(files, 1, "path").SetValue("missing.xml");
    ItemObject<ICaptureString>(files, 2, "path").SetValue((folder / "in/a.xml").c_str());
    // Filled beforehand, so that the count of zero after the run shows that the action emptied the
    // collection and did not merely leave it alone.
    points.SetCount(4);
    Run("single");
    EXPECT_EQ(StoredAnalysis("one")->GetModel().GetSamples().rows(), 2);
    EXPECT_EQ(points.GetCount(), 0) << "one variable gives no plane";
    // The missing file drops out and the list closes up: the absolute path moves from index 2 to
    // index 1. Each entry keeps the form in which it was given, relative or absolute.
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_STREQ(ItemObject<ICaptureString>(files, 0, "path").GetValue(), "b.xml");
    EXPECT_EQ(ItemObject<ICaptureString>(files, 1, "path").GetValue(), folder / "in/a.xml");
}

namespace {

// A 4 x 3 analysis.
CPCADataPropertyValue HeldAnalysis()
{
    CPCADataPropertyValue value;
    // The order matters: first the number of variables, then the samples one by one, and Rebuild
    // last, when all of them are in. The tests use the result as a value that is clearly not
    // empty.
    value.GetModel().SetVariablesCount(3);
    const double rows[4][3] = {{0, 1, 2}, {1, 0.5, 3}, {4, 2, 1}, {2, 2, 2}};
    for (const auto& row : rows)
        value.GetModel().AddSample(row);
    value.Rebuild();
    return value;
}

} // namespace

// Round trip through a data object, then a copy through Clone, then an analysis stored without any
// samples.
TEST_F(ModelAnalysisActionsTest, StoredAnalysisReadsBackEqual)
{
    const CPCADataPropertyValue value = HeldAnalysis();
    CMemDataObject stored;
    ASSERT_TRUE(value.Serialize(stored));
    CPCADataPropertyValue read;
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read.Equals(value));
    // The stored form written by hand in the tests below has only the two counts and the block,
    // and it is enough for an equal value. So the points and triangles compared here must come out
    // of the reading itself.
    EXPECT_EQ(read.GetProjection().GetPoints(), value.GetProjection().GetPoints());
    EXPECT_EQ(read.GetProjection().GetTriangles(), value.GetProjection().GetTriangles());
    // The block is little-endian, column after column: the second value is row 1 of variable 0.
    const Vantry::Serialization::CDataBuffer* pBlock = stored.GetBuffer("binary_data");
    ASSERT_NE(pBlock, nullptr);
    // Clone hands its result to the caller, so the unique_ptr takes ownership at once.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(value.Clone());
    EXPECT_TRUE(pClone->Equals(value));

    // With no values there is nothing to store, so a missing block is accepted here. The read goes
    // into an object that still holds four samples, which shows that a successful read replaces
    // the old content.
    CMemDataObject empty;
    empty.WriteInt64("variables_count", 3);
    empty.WriteInt64("values_count", 0);
    ASSERT_TRUE(read.DeSerialize(empty));
    EXPECT_EQ(read.GetModel().GetSamples().rows(), 0);
    EXPECT_FALSE(read.Equals(value));
}

// The counts come from a file and must agree with the length of the block before anything is
// allocated or read. Each refusal has to leave the value empty, whatever it held before.
TEST_F(ModelAnalysisActionsTest, StoredAnalysisRefusesCountsThatDoNotFitItsBlock)
{
    CPCADataPropertyValue value;
    value.GetModel().SetVariablesCount(2);
    const double row[2] = {1, 2};
    value.GetModel().AddSample(row);
    value.Rebuild();
    // The sample above in its stored form, eight bytes for each value. The last part of the test
    // reads these same bytes successfully.
    const unsigned char twoDoubles[16] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40};
    struct Case
    {
        const char* label;
        int64_t variables;
        int64_t values;
        int blockLength; // -1: no block
    } cases[] = {
        {"negative variables", -1, 1, 16},
        {"negative values", 2, -2, 16},
        {"2^40 values", int64_t(1) << 20, int64_t(1) << 20, 16},
        {"overflowing product", int64_t(1) << 62, 4, 16},
        {"one byte short", 2, 1, 15},
        {"one byte long", 1, 2, 17},
        {"no block", 2, 1, -1},
    };
    // The counts need variables times values times 8 bytes. Two by one needs 16, so 15 is too
    // short, and 17 is refused as well. 2^20 by 2^20 asks for 2^43 bytes, and 2^62 times 4 is
    // 2^64, which wraps to 0 in 64 bits, so the product must be checked before it is used.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CMemDataObject stored;
        stored.WriteInt64("variables_count", c.variables);
        stored.WriteInt64("values_count", c.values);
        std::vector<unsigned char> block(twoDoubles, twoDoubles + 16);
        // The marker -1 has to be turned into 0 first, since cast to size_t it would ask for an
        // enormous vector.
        block.resize(c.blockLength < 0 ? 0 : static_cast<size_t>(c.blockLength), 0);
        // Without a block the field is left out altogether, which is a different input from a
        // block of length zero.
        if (c.blockLength >= 0)
            stored.WriteData("binary_data", block.data(), block.size());
        // Starts from a copy of a filled value: if the failed read left the old sample in place,
        // the comparisons below would show it.
        CPCADataPropertyValue read(value);
        EXPECT_FALSE(read.DeSerialize(stored));
        EXPECT_FALSE(read.Equals(value)) << "nothing of the previous value stays";
        EXPECT_TRUE(read.Equals(CPCADataPropertyValue()));
        EXPECT_EQ(read.GetProjection().GetPoints().size(), 0);
        // The same input read into an object that never held anything, in case a refused read
        // leaves part of the new data behind.
        CPCADataPropertyValue fresh;
        EXPECT_FALSE(fresh.DeSerialize(stored));
        EXPECT_EQ(fresh.GetModel().GetSamples().size(), 0);
    }
    // The same two doubles with fitting counts: one sample (1, 2).
    CMemDataObject stored;
    // The counterpart to the refusals: the bytes are unchanged and only the counts fit now, so it
    // was the counts that made the reads fail.
    stored.WriteInt64("variables_count", 2);
    stored.WriteInt64("values_count", 1);
    stored.WriteData("binary_data", twoDoubles, 16);
    CPCADataPropertyValue read;
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read.Equals(value));
}

namespace {

// Counts and a block of values (column by column) as the value stores them.
void WriteStoredAnalysis(Vantry::Serialization::IWriteDataStream& stream, int64_t variables, int64_t values,
                         const std::vector<double>& block)
{
    // Eight bytes for each double; byte b of value i goes to i * 8 + b, so byte 2 of the second
    // value lands at index 10.
    std::vector<unsigned char> bytes(block.size() * 8);
    for (size_t i = 0; i < block.size(); ++i)
    {
        uint64_t bits = 0;
        // memcpy gets at the bits without breaking the aliasing rules. The shifts below then put
        // the lowest byte first whatever the byte order of the machine running the test.
        std::memcpy(&bits, &block[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    // The counts are written as given and are not checked against the block, because some callers
    // pass counts that do not fit on purpose.
    stream.WriteInt64("variables_count", variables);
    stream.WriteInt64("values_count", values);
    stream.WriteData("binary_data", bytes.data(), bytes.size());
}

// The stored analysis another program wrote: 6 variables x 8 values, one column near +-3e77.
std::string OverflowingAnalysisPath()
{
    return std::string(VANTRY_TESTS_DIR) + "/Support/Hostile/overflowing-analysis.xml";
}

} // namespace

// Here the counts fit the block and it is the values or the size that decide: numbers that are not
// finite or too large, and too many variables. The limits are tested from both sides: 256
// variables and 1e60 are read, 257 variables and a value just past 1e60 are not.
TEST_F(ModelAnalysisActionsTest, StoredAnalysisRefusesValuesItCannotAnalyse)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* label;
        int64_t variables;
        int64_t values;
        double value; // every value of the block
        // What DeSerialize has to return for the case.
        bool read;
    } cases[] = {
        {"NaN", 2, 3, std::numeric_limits<double>::quiet_NaN(), false},
        {"+infinity", 2, 3, infinity, false},
        {"-infinity", 3, 2, -infinity, false},
        {"1e308", 2, 3, 1e308, false},
        {"past the magnitude bound", 2, 3, -1.0000001e60, false},
        {"4,096 x 2", 4096, 2, 0.5, false},
        {"257 variables", 257, 1, 0.5, false},
        {"at the magnitude bound", 2, 3, 1e60, true},
        {"denormals", 2, 3, 4.9e-324, true},
        {"256 variables", 256, 2, 0.25, true},
        {"no variables", 0, 5, 0, true},
        {"no values", 5, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CMemDataObject stored;
        std::vector<double> block(static_cast<size_t>(c.variables * c.values), c.value);
        // Only the last value is halved, and the others still carry the case: NaN and infinity
        // stay what they are, and the block at the bound keeps five values of 1e60. The smallest
        // denormal cannot be halved and rounds to zero, which differs from the rest as well.
        if (!block.empty())
            block.back() = c.value == 0 ? 0 : c.value / 2; // not every sample equal
        WriteStoredAnalysis(stored, c.variables, c.values, block);
        // Begins with a filled value, so a refusal has something to clear and an accepted read has
        // something to replace.
        CPCADataPropertyValue read(HeldAnalysis());
        EXPECT_EQ(read.DeSerialize(stored), c.read);
        if (!c.read)
        {
            EXPECT_TRUE(read.Equals(CPCADataPropertyValue())) << "nothing of the previous value stays";
            EXPECT_EQ(read.GetProjection().GetPoints().size(), 0);
        }
        else
        {
            // An accepted block keeps each of its values. In the cases without variables or
            // without values the product is zero, and so is the size.
            EXPECT_EQ(read.GetModel().GetSamples().size(), static_cast<Eigen::Index>(block.size()));
        }
    }

    // The crafted file: refused at once, the value empty.
    Vantry::Serialization::CXmlDataObject document;
    // The same check by way of a real document, whose block goes through the XML form of the data
    // object first.
    ASSERT_TRUE(document.LoadFile(OverflowingAnalysisPath().c_str()));
    CPCADataPropertyValue read(HeldAnalysis());
    EXPECT_FALSE(read.DeSerialize(document));
    EXPECT_TRUE(read.Equals(CPCADataPropertyValue()));
}

// A model state whose stored analysis is refused leaves the PROPERTY at its default: nothing
// of the analysis it held stays.
TEST_F(ModelAnalysisActionsTest, RefusedAnalysisInAStateLeavesThePropertyAtItsDefault)
{
    // Both objects are persistent, so both are part of the saved state. The param is there to show
    // that the rest of the state loads although the analysis is refused.
    ASSERT_TRUE(BuildAnalysis(R"X(<PARAM id="gain" max="1" persistent="true"/><PROPERTY id="pca" persistent="true"/>)X"))
        << ::testing::PrintToString(Messages());
    Vantry::Serialization::CXmlDataObject fixture;
    ASSERT_TRUE(fixture.LoadFile(OverflowingAnalysisPath().c_str()));
    const std::function<void(Vantry::Serialization::IWriteDataStream&)> cases[] = {
        [&](auto& value) {
            // The crafted file's analysis as it stands.
            unsigned char* pData = nullptr;
            size_t size = 0;
            // ReadData hands over an array that the caller has to delete, as done at the end of
            // this lambda. A failed assertion leaves only the lambda, not the test.
            ASSERT_TRUE(fixture.ReadData("binary_data", pData, size));
            value.WriteInt64("variables_count", 6);
            value.WriteInt64("values_count", 8);
            value.WriteData("binary_data", pData, size);
            delete[] pData;
        },
        [](auto& value) { WriteStoredAnalysis(value, 2, 2, {1, 2, 3, std::nan("")}); },
        [](auto& value) { WriteStoredAnalysis(value, 4096, 2, std::vector<double>(8192, 0.5)); },
        [](auto& value) { WriteStoredAnalysis(value, 2, 3, {1, 2}); },
        [](auto& value) { WriteStoredAnalysis(value, -1, 2, {1, 2}); },
    };
    // The reference stays good through all the cases, as the document is built once and only the
    // property's value changes.
    ICaptureCustomProperty& property = Object<ICaptureCustomProperty>("pca");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        // Each round puts the filled analysis back, because the round before has reset the
        // property. Without it the later cases could pass without anything having been cleared.
        property.SetValue(HeldAnalysis());
        // 0.25 goes into the saved state and is changed to 0.75 before loading. Finding 0.25 again
        // afterwards proves that it came from the state.
        Object<ICaptureParam>("gain").SetValue(0.25);
        VantryTest::TestDataStream stream;
        ASSERT_TRUE(model.Serialize(stream));
        VantryTest::TestDataStream* pProperty = stream.FindChild("state")->FindChild("properties");
        ASSERT_NE(pProperty, nullptr);
        // "p0" is the entry of the document's single PROPERTY.
        pProperty = pProperty->FindChild("p0");
        ASSERT_NE(pProperty, nullptr);
        VantryTest::TestDataStream* pValue = pProperty->FindChild("value");
        ASSERT_NE(pValue, nullptr);
        // The value's own content is the child of the polymorphic form.
        VantryTest::TestDataStream* pContent = nullptr;
        // The name of the child is not assumed: each name is tried, and the one that turns out to
        // be a child stream is taken.
        for (const std::string& name : pValue->GetNames())
            if (VantryTest::TestDataStream* pChild = pValue->FindChild(name.c_str()))
                pContent = pChild;
        ASSERT_NE(pContent, nullptr);
        // Writes over the counts and the block within a state that is otherwise intact, so the
        // stored analysis is the only thing wrong with it.
        cases[i](*pContent);
        Object<ICaptureParam>("gain").SetValue(0.75);
        model.DeSerialize(stream);
        EXPECT_EQ(Object<ICaptureParam>("gain").GetValue(), 0.25) << "the rest loads";
        // A refused value does not leave an empty analysis here as a direct read does: the
        // property goes back to its own default value.
        EXPECT_TRUE(property.GetValue().Equals(property.GetInfo().GetDefaultValue()));
        EXPECT_FALSE(property.GetValue().Equals(HeldAnalysis()));
    }
}

// The limits on stored values also hold for the action that makes them, as it could otherwise
// publish an analysis that a saved state would refuse to read.
TEST_F(ModelAnalysisActionsTest, AnalysisOfMoreParamsThanAStoredValueHoldsStaysEmpty)
{
    WritePreset("in/a.xml", 0.2, 100);
    // Far past the largest value a stored analysis accepts. std::to_string writes it out with all
    // its digits and without an exponent.
    WritePreset("in/b.xml", 0.4, 1e300);
    std::string params;
    std::string ids;
    // Makes p0 to p256, which is 257 params and one more than allowed, and joins their ids as
    // "p0;p1;...;p256".
    for (int i = 0; i < 257; ++i)
    {
        params += "<PARAM id=\"p" + std::to_string(i) + "\" max=\"1\"/>";
        ids += (i ? ";p" : "p") + std::to_string(i);
    }
    // The wide action also has a single path for its 257 ids, yet only the message about the
    // number of params is expected. In the other action the id "absent" names no object, so the
    // file's frequency is used without a range.
    ASSERT_TRUE(BuildAnalysis(params + R"X(<PROPERTY id="wide"/><PROPERTY id="pca"/>
        <ACTION id="analyze_wide" type="PCAnalyze" property_id="wide" param_ids=")X" + ids +
                              R"X(" param_paths="Preset/Gain/value" root_path=")X" + folder / "in" + R"X("/>
        <ACTION id="huge" type="PCAnalyze" property_id="pca" param_ids="p0;absent"
                param_paths="Preset/Gain/value;Preset/Freq/value" root_path=")X" + folder / "in" + R"X("/>)X"))
        << ::testing::PrintToString(Messages());
    // Filled beforehand, so that an empty analysis after the run must be the work of the run.
    Object<ICaptureCustomProperty>("wide").SetValue(HeldAnalysis());
    // Building the document may already have logged something; only messages after this point
    // belong to the action.
    const size_t before = Messages().size();
    Run("analyze_wide");
    ASSERT_NE(StoredAnalysis("wide"), nullptr);
    EXPECT_TRUE(StoredAnalysis("wide")->Equals(CPCADataPropertyValue()));
    // One copy is kept so that both iterators used below belong to the same vector.
    const AnalysisTexts messages = Messages();
    EXPECT_EQ(AnalysisTexts(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()),
              AnalysisTexts{"PCAnalyze: 257 parameters in \"param_ids\", more than the 256 an analysis holds"});

    // Where a param is not found the file's number is taken as it is: a document whose number the
    // stored analysis would refuse is skipped, and what is stored reads back.
    Run("huge");
    ASSERT_NE(StoredAnalysis("pca"), nullptr);
    // a.xml has the frequency 100 and gives a sample. b.xml has 1e300 and is passed over as a
    // whole, its gain included.
    EXPECT_EQ(StoredAnalysis("pca")->GetModel().GetSamples().rows(), 1);
    CMemDataObject stored;
    ASSERT_TRUE(StoredAnalysis("pca")->Serialize(stored));
    CPCADataPropertyValue read;
    EXPECT_TRUE(read.DeSerialize(stored));
    // What the action published can be stored and read back unchanged, which is the reason for the
    // limit.
    EXPECT_TRUE(read.Equals(*StoredAnalysis("pca")));
}

// Three scans over the same kind of tree show how wildcards and file types differ, what each value
// of "recursive" does and how the four strings of an entry are formed.
TEST_F(ModelAnalysisActionsTest, ScanFiltersNamesTypesAndDepth)
{
    const std::string root = folder.MakeFolder("root");
    // The tree has the same extensions in both cases, a name with two points, a folder whose own
    // name matches the wildcard and one whose name does not.
    for (const char* pFile : {"root/a.preset", "root/b.PRESET", "root/x.wav", "root/y.WAV", "root/a.b.c",
                              "root/plain/c.preset", "root/more.preset/d.preset", "root/more.preset/e.txt",
                              "waves/sub/x.wav", "waves/sub/y.WAV", "waves/sub/deeper/z.WAV"})
        folder.MakeFile(pFile);
    // Two roots, of which only the second has a folder "sub". The directory string can therefore
    // be found only if each root is tried.
    const std::string roots = folder.MakeFolder("other") + ";" + folder / "waves";
    ASSERT_TRUE(BuildAnalysis(R"X(<STRING id="dir" default="sub"/>
        <ACTION id="presets" type="ScanDirectory" recursive="true" wildcards="*.preset" root_path=")X" + root +
                              R"X(" files_collection_id="files" dirs_collection_id="dirs"/>
        <ACTION id="waves" type="ScanDirectory" recursive="1" file_types="*.WAV" directory_string_id="dir"
                root_path=")X" + roots + R"X(" files_collection_id="files" file_extensions="true"/>
        <ACTION id="mixed" type="ScanDirectory" recursive="true" file_types="*.*" root_path=")X" + root +
                              R"X(" files_collection_id="files" dirs_collection_id="files"/>)X"));

    // Wildcards ignore case, so b.PRESET is found. The folder "plain" does not match and is not
    // listed, but it is still entered and gives c.preset. "more.preset" is both listed and
    // entered.
    Run("presets");
    const std::string r = root + "/";
    EXPECT_EQ(Items("files"), (AnalysisTexts{"a|a.preset|" + r + "a.preset|a.preset",
                                             "b|b.PRESET|" + r + "b.PRESET|b.PRESET",
                                             "d|more.preset/d.preset|" + r +
                                                 "more.preset/d.preset|more.preset/d.preset",
                                             "c|plain/c.preset|" + r + "plain/c.preset|plain/c.preset"}));
    EXPECT_EQ(Items("dirs"), (AnalysisTexts{"more|more.preset|" + r + "more.preset|more.preset"}));

    // Types compare with case, "1" does not descend; the directory string resolves against the roots.
    Run("waves");
    // x.wav differs in case, and deeper/z.WAV lies one level too far down. The relative path
    // starts at the scanned folder "sub", while the path starts at the root above it, hence
    // "y.WAV" and "sub/y.WAV". The name keeps its extension because of "file_extensions".
    EXPECT_EQ(Items("files"), (AnalysisTexts{"y.WAV|y.WAV|" + folder / "waves/sub/y.WAV|sub/y.WAV"}));

    // One collection for both: every entry in walk order, names without their last extension.
    Run("mixed");
    AnalysisTexts names;
    for (const std::string& item : Items("files"))
        names.push_back(item.substr(0, item.find('|')));
    // Only the last extension goes, so "a.b.c" becomes "a.b". A folder stands directly before its
    // own content: "more", then "d" and "e". Files and folders are sorted together and not in two
    // groups.
    EXPECT_EQ(names, (AnalysisTexts{"a.b", "a", "b", "more", "d", "e", "plain", "c", "x", "y"}));
}

// Two links lead upwards, one to the scanned folder itself and one to a folder above it. Without a
// check of the folders already on the path the walk would go round in circles.
TEST_F(ModelAnalysisActionsTest, ScanDoesNotFollowLinksBackUpItsPath)
{
    folder.MakeFolder("tree/one/two");
    // The target is relative to the folder that holds the link, so "up" in tree/one leads to tree,
    // where the scan starts.
    ASSERT_EQ(symlink("..", (folder / "tree/one/up").c_str()), 0);
    ASSERT_EQ(symlink(folder.Root().c_str(), (folder / "tree/one/two/top").c_str()), 0);
    // Without a files collection the link fails, and the scan still runs.
    EXPECT_FALSE(BuildAnalysis(R"X(<ACTION id="scan" type="ScanDirectory" recursive="true" root_path=")X" +
                               folder / "tree" + R"X(" dirs_collection_id="dirs"/>)X"));
    Run("scan");
    AnalysisTexts paths;
    for (const std::string& item : Items("dirs"))
        paths.push_back(item.substr(item.rfind('|') + 1));
    // Each link is listed (files too, without a files collection), but a folder already on the
    // walk's path is not entered again.
    EXPECT_EQ(paths, (AnalysisTexts{"one", "one/two", "one/two/top", "one/two/top/model.xml", "one/two/top/tree",
                                    "one/up"}));
}

namespace {

// Posts from any thread; the test waits for them and runs them on its own.
class CScanTestInvoker : public Vantry::System::IThreadInvoker
{
public:
    // Commands that were never run are still deleted if the invoker owns them, but they are not
    // executed, as what they refer to may be gone.
    ~CScanTestInvoker() override { RunPosted(false); }
    bool Invoke(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        // Runs at once on the calling thread, whichever that is, and does not wait for the test.
        pCommand->Execute();
        if (owned)
            delete pCommand;
        return true;
    }
    bool InvokeAsync(Vantry::Core::ICommand* pCommand, bool owned) override
    {
        // Called from the scan's own thread while the test may be waiting or emptying the queue,
        // so the queue is touched only under the lock.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Posted.emplace_back(pCommand, owned);
        m_Changed.notify_all();
        return true;
    }
    bool IsInvokerThread() const override { return true; }
    // Waits until that many commands are queued.
    void WaitForPosted(size_t count)
    {
        // The condition is checked before the first wait, so a command posted before this call is
        // not missed.
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Bounded only so that a failing test ends.
        EXPECT_TRUE(m_Changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_Posted.size() >= count; }));
    }
    void RunPosted(bool run = true)
    {
        std::vector<std::pair<Vantry::Core::ICommand*, bool>> posted;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            // The queue is taken out under the lock and the commands run after it is released. A
            // command may then post another without blocking on the mutex; the new one waits for
            // the next call.
            posted.swap(m_Posted);
        }
        for (auto& [pCommand, owned] : posted)
        {
            if (run)
                pCommand->Execute();
            // Ownership is separate from running: an owned command is deleted even when it was not
            // executed.
            if (owned)
                delete pCommand;
        }
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // The bool says whether the command has to be deleted here. Guarded by the mutex above.
    std::vector<std::pair<Vantry::Core::ICommand*, bool>> m_Posted;
};

// A model connection over the test's own objects.
class CScanTestModel : public Vantry::AppEngine::IAppModelConnect
{
public:
    explicit CScanTestModel(Vantry::AppEngine::CSkinModel& model, Vantry::System::IThreadInvoker& invoker)
        : m_Model(model), m_Invoker(invoker)
    {
    }
    // Lookups go to the real model, so an action linked through this connection works on the same
    // strings and collections as the fixture's helpers.
    Vantry::Runtime::IDynamicObject* FindObject(const char* pId) override { return m_Model.GetObjects().Find(pId); }
    Vantry::System::IThreadInvoker* GetThreadInvoker() override { return &m_Invoker; }
    Vantry::System::ITimerProvider* GetRefreshTimer() override { return nullptr; }

private:
    Vantry::AppEngine::CSkinModel& m_Model;
    Vantry::System::IThreadInvoker& m_Invoker;
};

} // namespace

// Links the action by hand instead of through a document, so that its publications collect in the
// test's queue and run only when the test says so.
TEST_F(ModelAnalysisActionsTest, ThreadedScansPublishOnlyTheLatestLinkedRun)
{
    folder.MakeFile("first/a.txt");
    folder.MakeFile("first/b.txt");
    folder.MakeFile("second/c.txt");
    ASSERT_TRUE(BuildAnalysis(R"X(<STRING id="dir"/>)X"));
    // Declared before the action and so destroyed after it: the action may use the invoker and the
    // connection until its own end.
    CScanTestInvoker scanInvoker;
    CScanTestModel connect(model, scanInvoker);
    Vantry::Containers::CNamedAttributes attributes;
    attributes.SetValue("threaded", "true");
    attributes.SetValue("directory_string_id", "dir");
    attributes.SetValue("files_collection_id", "files");
    Vantry::AppEngine::ModelActions::CScanDirectoryActionFactory factory;
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pAction(factory.Create(attributes));
    ASSERT_TRUE(pAction->Link(connect));

    // A second run waits for the first; only the second's publication writes.
    Object<ICaptureString>("dir").SetValue((folder / "first").c_str());
    pAction->Execute();
    Object<ICaptureString>("dir").SetValue((folder / "second").c_str());
    // Started without running the queue in between. If the first scan has already posted its
    // result, that result is out of date by the time it could run.
    pAction->Execute();
    // The first run was joined: it posted before the second began, or was stopped; the second
    // posts once.
    for (int i = 0; i < 2 && files.GetCount() == 0; ++i)
    {
        scanInvoker.WaitForPosted(1);
        scanInvoker.RunPosted();
    }
    // No root path is given, so there is nothing to shorten the path against and the last field is
    // the full path, the same as the absolute one.
    EXPECT_EQ(Items("files"), (AnalysisTexts{"c|c.txt|" + folder / "second/c.txt|" + folder / "second/c.txt"}));

    // Unlinked before its publication ran: nothing is published, and the action may go.
    pAction->Execute();
    scanInvoker.WaitForPosted(1);
    pAction->Unlink();
    // The collection still holds the entry from the run before. It is emptied so that a late
    // publication would be noticed.
    files.SetCount(0);
    scanInvoker.RunPosted();
    EXPECT_EQ(files.GetCount(), 0);

    ASSERT_TRUE(pAction->Link(connect));
    Object<ICaptureString>("dir").SetValue((folder / "first").c_str());
    pAction->Execute();
    scanInvoker.WaitForPosted(1);
    // The action is destroyed while its result is still queued. Running the command afterwards
    // must neither write to the collection nor touch the action.
    pAction.reset();
    scanInvoker.RunPosted();
    EXPECT_EQ(files.GetCount(), 0);
}

TEST_F(ModelAnalysisActionsTest, TheModelFactoryHasBothActionsBuiltIn)
{
    WritePreset("p/a.xml", 0.2, 100);
    WritePreset("p/b.xml", 0.6, 700);
    const std::string body = R"X(<PARAM id="gain" max="1"/><PARAM id="freq" max="1000"/><PROPERTY id="pca"/>
        <ACTION id="analyze" type="PCAnalyze" property_id="pca" param_ids="gain;freq"
                param_paths="Preset/Gain/value;Preset/Freq/value" root_path=")X" +
                             folder / "p" + R"X("/>
        <ACTION id="scan" type="ScanDirectory" root_path=")X" + folder / "p" +
                             R"X(" files_collection_id="files"/>)X";
    ASSERT_TRUE(BuildAnalysis(body)) << ::testing::PrintToString(Messages());
    Run("analyze");
    Run("scan");
    EXPECT_EQ(StoredAnalysis("pca")->GetModel().GetSamples().rows(), 2);
    EXPECT_EQ(files.GetCount(), 2);
    // The body is built a second time with the same ids, so the first document has to go before
    // that.
    ClearAll();

    // A registered factory hides the built-in one until it is unregistered.
    int creations = 0;
    // The function receives the factory before the document is built, which is when a replacement
    // has to be registered to take part.
    ASSERT_TRUE(BuildAnalysis(body, [&creations](Vantry::AppEngine::CSkinModelFactory& factory) {
        struct CCountingFactory : Vantry::AppEngine::ModelActions::CScanDirectoryActionFactory
        {
            // Counts the actions it makes and leaves the making to the built-in class, so the
            // document still builds with a working action. The counter is a local of the test that
            // outlives the factory.
            explicit CCountingFactory(int& count) : m_Count(count) {}
            Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes& a) override
            {
                ++m_Count;
                return CScanDirectoryActionFactory::Create(a);
            }
            int& m_Count;
        };
        factory.RegisterCustomActionFactory("ScanDirectory", new CCountingFactory(creations), true);
        // Registered, taken out and registered again under the same name: unregistering must leave
        // the name free for the next one.
        EXPECT_TRUE(factory.UnregisterCustomActionFactory("ScanDirectory"));
        factory.RegisterCustomActionFactory("ScanDirectory", new CCountingFactory(creations), true);
    }));
    // The body has one ScanDirectory element. A count of one shows that the registered factory
    // made it and the built-in one did not.
    EXPECT_EQ(creations, 1);

    // Two model element factories alive at once, destroyed in either order.
    for (bool firstGoesFirst : {true, false})
    {
        // Both factories offer the same built-in types. Destroying one must not take anything away
        // that the other still uses, whichever goes first. The conditional below picks one of the
        // two pointers themselves, so reset empties that pointer and not a copy.
        auto pFirst = std::make_unique<Vantry::AppEngine::CSkinModelFactory>(&log, &parser, &model, nullptr);
        auto pSecond = std::make_unique<Vantry::AppEngine::CSkinModelFactory>(&log, &parser, &model, nullptr);
        (firstGoesFirst ? pFirst : pSecond).reset();
        (firstGoesFirst ? pSecond : pFirst).reset();
    }
}

// The actions of a document of unknown origin read only inside its folders, as its scripts do;
// every document's PCAnalyze reads regular files only, and a FIFO is only listed.
TEST_F(ModelAnalysisActionsTest, UntrustedDocumentsScanAndAnalyseOnlyTheirOwnFolders)
{
    // A second temporary folder, beside the one the document belongs to.
    FileSystemTest::CTempFolder beside;
    const std::string outside = beside.MakeFolder("private");
    beside.MakeFile("private/secret.xml", "<Root><Preset><Gain value=\"0.9\"/></Preset></Root>");
    WritePreset("own/a.xml", 0.2, 100);
    // Opening a FIFO for reading normally blocks until something writes to it, so an action that
    // opened this one would hang the test. Its name matches like that of an ordinary preset.
    ASSERT_EQ(mkfifo((folder / "own/pipe.xml").c_str(), 0600), 0);
    ASSERT_TRUE(BuildAnalysis(R"X(<PARAM id="gain" max="1"/><PROPERTY id="pca"/><PROPERTY id="secret"/>
        <ACTION id="scan_outside" type="ScanDirectory" root_path=")X" + outside + R"X(" files_collection_id="files"/>
        <ACTION id="scan_own" type="ScanDirectory" root_path=")X" + folder / "own" + R"X(" files_collection_id="files"/>
        <ACTION id="analyse_outside" type="PCAnalyze" property_id="secret" param_ids="gain"
                param_paths="Preset/Gain/value" root_path=")X" + outside + R"X("/>
        <ACTION id="analyse_own" type="PCAnalyze" property_id="pca" param_ids="gain"
                param_paths="Preset/Gain/value" root_path=")X" + folder / "own" + R"X("/>)X"))
        << ::testing::PrintToString(Messages());
    Run("scan_outside");
    EXPECT_EQ(files.GetCount(), 0);
    Run("analyse_outside");
    // The refused run still puts an analysis into the property, but one without samples: nothing
    // of the file outside is read.
    ASSERT_NE(StoredAnalysis("secret"), nullptr);
    EXPECT_EQ(StoredAnalysis("secret")->GetModel().GetSamples().rows(), 0);
    // The exact list, in the order of the two runs: one warning for each refused folder, with the
    // type of the action in front.
    EXPECT_EQ(Messages(Vantry::Core::IMessageLog::kWarning),
              (AnalysisTexts{"ScanDirectory: " + outside + ": reading files outside the skin's folders is not allowed.",
                             "PCAnalyze: " + outside + ": reading files outside the skin's folders is not allowed."}));

    // Its own folder: the FIFO listed, never opened; the analysis skips it and does not block.
    Run("scan_own");
    EXPECT_EQ(Items("files"), (AnalysisTexts{"a|a.xml|" + folder / "own/a.xml|a.xml",
                                             "pipe|pipe.xml|" + folder / "own/pipe.xml|pipe.xml"}));
    Run("analyse_own");
    // The folder has two entries, but only a.xml is a regular file and gives a sample.
    EXPECT_EQ(StoredAnalysis("pca")->GetModel().GetSamples().rows(), 1);
}

// The same kind of layout as in the test before, with a folder beside the document's own and a
// FIFO in it. What differs is the script engine factory set on the model.
TEST_F(ModelAnalysisActionsTest, TrustedDocumentsScanWhereverTheirRootsPoint)
{
    FileSystemTest::CTempFolder beside;
    const std::string outside = beside.MakeFolder("shared");
    beside.MakeFile("shared/a.xml", "<Root><Preset><Gain value=\"0.9\"/></Preset></Root>");
    ASSERT_EQ(mkfifo((outside + "/pipe.xml").c_str(), 0600), 0);
    Vantry::AppEngineAngelScript::CASAppScriptEngineFactory full(Vantry::AngelScriptEngine::CASEngine::EProfile::kFull);
    // Set before the document is built. With the full profile the actions may read outside the
    // document's folders.
    model.SetScriptEngineFactory(&full);
    ASSERT_TRUE(BuildAnalysis(R"X(<PARAM id="gain" max="1"/><PROPERTY id="pca"/>
        <ACTION id="scan" type="ScanDirectory" root_path=")X" + outside + R"X(" files_collection_id="files"/>
        <ACTION id="analyse" type="PCAnalyze" property_id="pca" param_ids="gain"
                param_paths="Preset/Gain/value" root_path=")X" + outside + R"X("/>)X"))
        << ::testing::PrintToString(Messages());
    Run("scan");
    // The preset and the FIFO: a scan lists names and does not need to open what it lists.
    EXPECT_EQ(files.GetCount(), 2);
    Run("analyse");
    // The full profile does not change which kinds of file are opened; the FIFO is passed over
    // here too.
    EXPECT_EQ(StoredAnalysis("pca")->GetModel().GetSamples().rows(), 1);
    EXPECT_TRUE(Messages(Vantry::Core::IMessageLog::kWarning).empty());
    // The factory is a local of this test, while the model lives on until the fixture is
    // destroyed. The model is cleared and the pointer taken back before the factory goes out of
    // scope.
    model.Clear();
    model.SetScriptEngineFactory(nullptr);
}
