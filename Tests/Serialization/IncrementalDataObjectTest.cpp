/*
 * Checks a snapshot that stores named values in shared cells and compares itself with an optional
 * base while it is written. Data goes from a TreeState through Serialize into a snapshot and back
 * through DeSerialize into a model state that says which names to look for. A value equal to the
 * base's takes over the base's cell, so sharing is judged by cell pointers and share counts.
 * DiffSnapshots fills a third object with what leads from one neighbour to the other: at an
 * incremental level missing names are kept, at a complete one the reader resets them.
 */
#include "Serialization/TreeState.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Serialization/CIncrementalDataBuffer.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/CSharedDataBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Serialization;
using VantryTest::CWriteFunction;
using VantryTest::NullText;
using VantryTest::TreeBytes;
using VantryTest::TreeState;

namespace {

using Snapshot = std::unique_ptr<CIncrementalMemDataObject>;

// Every kind of value, a nested object and a nested object inside it.
TreeState MakeState()
{
    TreeState state;
    state.values = {{"bool", true},
                    {"int32", int32_t(-5)},
                    {"int64", int64_t(9)},
                    {"float32", 0.5f},
                    {"float64", 0.25},
                    {"nan", std::numeric_limits<double>::quiet_NaN()},
                    {"text", std::string("abc")},
                    {"nullText", NullText{}},
                    {"emptyText", std::string()},
                    {"bytes", TreeBytes{1, 2, 3}},
                    {"emptyBytes", TreeBytes{}}};
    TreeState& inner = state.children["inner"];
    inner.values = {{"depth", int32_t(2)}, {"gain", 0.5}};
    inner.children["leaf"].values = {{"x", int32_t(7)}};
    return state;
}

// Writes the state into a new, complete snapshot, compared with pBase if one is given. The
// snapshot only points to its base, so the base must stay alive until the snapshot is gone or
// detached with SetBase(nullptr).
Snapshot Write(const TreeState& state, const CIncrementalMemDataObject* pBase = nullptr)
{
    auto snapshot = std::make_unique<CIncrementalMemDataObject>(pBase, false, nullptr);
    state.Serialize(*snapshot);
    return snapshot;
}

// Gives null when the object has no cell of that name. The result belongs to the cell and must not
// be deleted.
const CIncrementalMemDataObject* ChildObject(const CIncrementalMemDataObject& object, const char* name)
{
    const CSharedDataBuffer* pCell = object.GetCell(name);
    return pCell != nullptr ? pCell->GetBuffer().GetChild() : nullptr;
}

// The state read back from the stream into a state of the same shape as the model.
TreeState ReadBack(IReadDataStream& stream, TreeState model, std::vector<std::string>* pLog = nullptr)
{
    // The model is a copy, so the caller's state stays as it was. Its names and kinds decide what
    // is read, and its values are what an incremental stream keeps. The log pointer is cleared
    // before the return so that the result does not refer to the caller's vector.
    model.pReadLog = pLog;
    model.DeSerialize(stream);
    model.pReadLog = nullptr;
    return model;
}

TEST(IncrementalDataObject, ReadsAreStrictlyTyped)
{
    const TreeState state = MakeState();
    const Snapshot snapshot = Write(state);
    EXPECT_FALSE(snapshot->IsIncremental());
    // Same names and kinds as the state but with empty values, so that equality after reading
    // comes from the snapshot and not from the model.
    TreeState blank = state;
    // Builds a default value of the kind now held: 0.25 becomes 0.0 and stays a double.
    for (auto& [name, value] : blank.values)
        value = std::visit([](const auto& v) { return VantryTest::TreeValue(std::decay_t<decltype(v)>{}); }, value);
    // One nested value is changed too: depth must go from 0 back to 2, which needs a read through
    // the child.
    blank.children["inner"].values["depth"] = int32_t(0);
    const TreeState back = ReadBack(*snapshot, blank);
    EXPECT_EQ(back, state);

    // Each kind is read only by its own read.
    int32_t i32 = 0;
    int64_t i64 = 0;
    float f32 = 0;
    double f64 = 0;
    bool flag = false;
    char* text = nullptr;
    unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(snapshot->ReadInt32("int64", i32));
    EXPECT_FALSE(snapshot->ReadInt64("int32", i64));
    EXPECT_FALSE(snapshot->ReadFloat32("float64", f32));
    EXPECT_FALSE(snapshot->ReadFloat64("float32", f64));
    EXPECT_FALSE(snapshot->ReadBool("int32", flag));
    EXPECT_FALSE(snapshot->ReadString("bytes", text));
    EXPECT_FALSE(snapshot->ReadData("text", data, size));
    EXPECT_FALSE(snapshot->ReadObject("int32", blank));
    EXPECT_FALSE(snapshot->ReadInt32("absent", i32));
}

TEST(IncrementalDataObject, TextsAndBlocksWithoutData)
{
    // A null text and an empty one are kept apart: the null text has no data and length 0, the
    // empty text has length 1 for its terminating zero.
    const Snapshot snapshot = Write(MakeState());
    const CIncrementalDataBuffer& nullText = snapshot->GetCell("nullText")->GetBuffer();
    EXPECT_EQ(nullText.GetData(), nullptr);
    EXPECT_EQ(nullText.GetLength(), 0u);
    EXPECT_EQ(snapshot->GetCell("emptyText")->GetBuffer().GetLength(), 1u);

    // A start value that is not null, so that a read which stores null differs from one that
    // leaves the pointer alone. It is never dereferenced.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_TRUE(snapshot->ReadString("nullText", text));
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(snapshot->ReadString("emptyText", text));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    delete[] text;

    // An empty block reads as success with a null pointer and size 0; the odd start values show
    // that both are really set.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    int32_t size = -1;
    EXPECT_TRUE(snapshot->ReadData("emptyBytes", data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(IncrementalDataObject, ReadDataInto)
{
    const Snapshot snapshot = Write(MakeState());
    struct Case
    {
        const char* name;
        bool withBuffer;
        size_t capacity;
        bool result;
        size_t size;
    };
    const Case cases[] = {
        {"bytes", false, 0, true, 3},     // size query
        {"bytes", true, 2, false, 3},     // one byte too small: the needed size
        {"bytes", true, 3, true, 3},      // exact fit
        {"bytes", true, 8, true, 3},      // larger buffer: the copied size
        {"emptyBytes", true, 8, true, 0}, // an empty block
        {"text", true, 8, false, 8},      // another kind: size untouched
    };
    for (const Case& c : cases)
    {
        unsigned char buffer[8] = {};
        // The size goes in as the capacity and comes out as the block's size. With "bytes" and a
        // capacity of 2 the read fails and gives 3, so the caller can retry with a larger buffer.
        size_t size = c.capacity;
        EXPECT_EQ(snapshot->ReadDataInto(c.name, c.withBuffer ? buffer : nullptr, size), c.result) << c.name;
        EXPECT_EQ(size, c.size) << c.name << " " << c.capacity;
        // The bytes are compared only where a copy was made: the size query has no buffer and the
        // failed reads promise no content.
        if (c.withBuffer && c.result && c.size == 3)
        {
            EXPECT_EQ(TreeBytes(buffer, buffer + 3), (TreeBytes{1, 2, 3}));
        }
    }
}

TEST(IncrementalDataObject, BadNamesStoreNothing)
{
    CIncrementalMemDataObject object(nullptr);
    // Its write would succeed, so the failure below comes from the null name alone.
    const CWriteFunction empty([](IWriteDataStream&) { return true; });
    EXPECT_FALSE(object.WriteInt32(nullptr, 1));
    EXPECT_FALSE(object.WriteString("", "x"));
    EXPECT_FALSE(object.WriteObject(nullptr, empty));
    EXPECT_EQ(object.GetCount(), 0);
    int32_t value = 0;
    EXPECT_FALSE(object.ReadInt32(nullptr, value));
    EXPECT_FALSE(object.Exists(nullptr));
    // Remove tells that the name is not there afterwards, not that something was removed, so null
    // and unknown names give true.
    EXPECT_TRUE(object.Remove(nullptr));
    EXPECT_TRUE(object.Remove("absent"));
}

TEST(IncrementalDataObject, WriteReplacesTheNamesValue)
{
    CIncrementalMemDataObject object(nullptr);
    // A name holds one value of any kind: the text takes the place of the integer, and the count
    // stays 1.
    object.WriteInt32("a", 1);
    object.WriteString("a", "text");
    int32_t value = 0;
    EXPECT_FALSE(object.ReadInt32("a", value));
    EXPECT_TRUE(object.Exists("a"));
    EXPECT_EQ(object.GetCount(), 1);
}

TEST(IncrementalDataObject, FailedObjectWriteLeavesNoValue)
{
    TreeState failing;
    failing.values["x"] = int32_t(1);
    failing.failWrite = true;
    CIncrementalMemDataObject object(nullptr);
    // The older value under the name is lost as well: a failed object write does not bring back
    // the 3.
    object.WriteInt32("child", 3);
    EXPECT_FALSE(object.WriteObject("child", failing));
    EXPECT_FALSE(object.Exists("child"));
}

TEST(IncrementalDataObject, ContextReachesChildren)
{
    // The context is given to the top object only; the nested objects made during the write must
    // report the same pointer, here two levels down.
    Vantry::Containers::CNamedAttributes context;
    context.SetValue("ApplicativeContext", "Undo");
    CIncrementalMemDataObject object(nullptr, false, &context);
    MakeState().Serialize(object);
    const IWriteDataStream& writing = object;
    EXPECT_EQ(writing.GetContext(), &context);
    EXPECT_EQ(static_cast<const IReadDataStream&>(object).GetContext(), &context);
    EXPECT_EQ(ChildObject(*ChildObject(object, "inner"), "leaf")->GetContext(), &context);
}

TEST(IncrementalSnapshot, WithoutBaseNeverUnchanged)
{
    // Unchanged is a statement about a base, so without one even an object with no values is not
    // unchanged.
    CIncrementalMemDataObject empty(nullptr, false, nullptr);
    EXPECT_FALSE(empty.IsUnchanged());
    EXPECT_FALSE(Write(MakeState())->IsUnchanged());
}

TEST(IncrementalSnapshot, UnchangedRewriteSharesEveryCell)
{
    const Snapshot base = Write(MakeState());
    // MakeState is called again, so equal content and not the same source object makes the cells
    // shared.
    const Snapshot snapshot = Write(MakeState(), base.get());
    EXPECT_TRUE(snapshot->IsUnchanged());
    EXPECT_EQ(snapshot->GetBase(), base.get());
    ASSERT_EQ(snapshot->GetCount(), base->GetCount());
    for (const auto& [name, value] : MakeState().values)
    {
        EXPECT_EQ(snapshot->GetCell(name.c_str()), base->GetCell(name.c_str())) << name;
        // One share is held by the base and one by the snapshot.
        EXPECT_EQ(base->GetCell(name.c_str())->GetShareCount(), 2) << name;
    }
    // The unchanged child is the base's very cell, not a new child.
    EXPECT_EQ(snapshot->GetCell("inner"), base->GetCell("inner"));
}

TEST(IncrementalSnapshot, WhatCountsAsChanged)
{
    struct Case
    {
        const char* what;
        std::function<void(TreeState&)> change;
        bool unchanged;
    };
    // Kind and content both count: 9 as a 32-bit integer differs from 9 as a 64-bit one, and a
    // null text differs from an empty one. A name that is gone counts as a change too, at the top
    // as well as in a nested object.
    const Case cases[] = {
        {"nothing", [](TreeState&) {}, true},
        {"a NaN over the same NaN", [](TreeState& s) { s.values["nan"] = std::nan(""); }, true},
        {"another value", [](TreeState& s) { s.values["float64"] = 0.5; }, false},
        {"a 32-bit integer over a 64-bit one", [](TreeState& s) { s.values["int64"] = int32_t(9); }, false},
        {"a null text over the empty text", [](TreeState& s) { s.values["emptyText"] = NullText{}; }, false},
        {"a longer block", [](TreeState& s) { s.values["bytes"] = TreeBytes{1, 2, 3, 4}; }, false},
        {"a new name", [](TreeState& s) { s.values["added"] = true; }, false},
        {"a lost value", [](TreeState& s) { s.values.erase("bool"); }, false},
        {"a lost child", [](TreeState& s) { s.children.clear(); }, false},
        {"a lost nested value", [](TreeState& s) { s.children["inner"].values.erase("gain"); }, false},
        {"a nested value", [](TreeState& s) { s.children["inner"].children["leaf"].values["x"] = int32_t(8); }, false},
    };
    const Snapshot base = Write(MakeState());
    for (const Case& c : cases)
    {
        TreeState state = MakeState();
        c.change(state);
        // The snapshot is a temporary that dies with the statement, so the next case meets the
        // base without other shares.
        EXPECT_EQ(Write(state, base.get())->IsUnchanged(), c.unchanged) << c.what;
    }
}

TEST(IncrementalSnapshot, EmptyBlocksAreEqualWhateverTheirPointer)
{
    // One block has a pointer and the other has null, both with length 0. Only the length matters
    // then, and the base's cell is taken over.
    const unsigned char byte = 1;
    CIncrementalMemDataObject base(nullptr, false, nullptr);
    base.WriteData("block", &byte, 0);
    CIncrementalMemDataObject snapshot(&base, false, nullptr);
    snapshot.WriteData("block", nullptr, 0);
    EXPECT_TRUE(snapshot.IsUnchanged());
    EXPECT_EQ(snapshot.GetCell("block"), base.GetCell("block"));
}

TEST(IncrementalSnapshot, NestedChangeSharesAtEveryDepth)
{
    const Snapshot base = Write(MakeState());
    TreeState state = MakeState();
    // Changes the deepest value. The cells on the way to it, "inner", "leaf" and "x", must be new,
    // while their neighbours such as "gain" and "int32" stay shared.
    state.children["inner"].children["leaf"].values["x"] = int32_t(8);
    const Snapshot snapshot = Write(state, base.get());

    EXPECT_EQ(snapshot->GetCell("int32"), base->GetCell("int32"));
    EXPECT_NE(snapshot->GetCell("inner"), base->GetCell("inner"));
    const CIncrementalMemDataObject* pInner = ChildObject(*snapshot, "inner");
    const CIncrementalMemDataObject* pBaseInner = ChildObject(*base, "inner");
    ASSERT_NE(pInner, nullptr);
    // A child that is written anew gets the base's child of the same name as its own base, which
    // is what makes sharing below the top level possible.
    EXPECT_EQ(pInner->GetBase(), pBaseInner);
    EXPECT_EQ(pInner->GetCell("gain"), pBaseInner->GetCell("gain"));
    const CIncrementalMemDataObject* pLeaf = ChildObject(*pInner, "leaf");
    EXPECT_EQ(pLeaf->GetBase(), ChildObject(*pBaseInner, "leaf"));
    EXPECT_NE(pLeaf->GetCell("x"), ChildObject(*pBaseInner, "leaf")->GetCell("x"));
    EXPECT_EQ(ReadBack(*snapshot, MakeState()), state);
}

TEST(IncrementalSnapshot, ReadsNeverGoThroughTheBase)
{
    const Snapshot base = Write(MakeState());
    TreeState state = MakeState();
    // The base still has the value. The read must fail all the same, as falling back to the base
    // would hide that the value was removed.
    state.values.erase("bool");
    const Snapshot snapshot = Write(state, base.get());
    bool value = false;
    EXPECT_FALSE(snapshot->ReadBool("bool", value));
    EXPECT_TRUE(base->ReadBool("bool", value));
}

TEST(IncrementalSnapshot, ClearReleasesSharesAndRewriteIsUnchangedAgain)
{
    const Snapshot base = Write(MakeState());
    const Snapshot snapshot = Write(MakeState(), base.get());
    // Clear gives the shares back, so the base's count drops from 2 to 1, but it leaves the base
    // in place for the rewrite below.
    snapshot->Clear();
    EXPECT_EQ(snapshot->GetCount(), 0);
    EXPECT_FALSE(snapshot->IsUnchanged());
    EXPECT_EQ(base->GetCell("int32")->GetShareCount(), 1);
    // Starts the comparison afresh. It has to come before the rewrite, as the cleared snapshot no
    // longer counts as unchanged.
    snapshot->ResetUnchanged();
    MakeState().Serialize(*snapshot);
    EXPECT_TRUE(snapshot->IsUnchanged());
}

TEST(IncrementalSnapshot, DetachedSnapshotStandsAlone)
{
    Snapshot base = Write(MakeState());
    TreeState state = MakeState();
    state.children["inner"].children["leaf"].values["x"] = int32_t(8);
    const Snapshot snapshot = Write(state, base.get());

    // Detaching also reaches the children that were written anew, which have bases of their own
    // inside the old base. It must be done before the base is destroyed, or those pointers would
    // dangle.
    snapshot->SetBase(nullptr);
    EXPECT_EQ(snapshot->GetBase(), nullptr);
    EXPECT_FALSE(snapshot->IsUnchanged());
    EXPECT_EQ(ChildObject(*snapshot, "inner")->GetBase(), nullptr);
    EXPECT_EQ(ChildObject(*ChildObject(*snapshot, "inner"), "leaf")->GetBase(), nullptr);
    base.reset();
    // The values shared with the base are still readable, because the snapshot holds its own share
    // of their cells.
    EXPECT_EQ(ReadBack(*snapshot, MakeState()), state);
}

// Filling over the base's index gives the snapshot that writing into an empty one gives,
// however often or in whatever way a name is written.
TEST(IncrementalSnapshot, FillOverTheBaseMatchesPlainWrites)
{
    struct Case
    {
        const char* what;
        std::function<bool(IWriteDataStream&)> write;
    };
    // Writes a value and then reports failure, so there is a partly written child to throw away.
    const CWriteFunction failing([](IWriteDataStream& stream) { return stream.WriteInt32("x", 1) && false; });
    const CWriteFunction leaf([](IWriteDataStream& stream) { return stream.WriteInt32("x", 7); });
    const CWriteFunction changedLeaf([](IWriteDataStream& stream) { return stream.WriteInt32("x", 8); });
    // The returned writer keeps a reference to leafWriter, not a copy. leaf and changedLeaf are
    // locals of the test and live as long as the writers made from them.
    const auto inner = [&](const CWriteFunction& leafWriter) {
        return CWriteFunction([&leafWriter](IWriteDataStream& stream) {
            return stream.WriteInt32("depth", 2) && stream.WriteFloat64("gain", 0.5) &&
                   stream.WriteObject("leaf", leafWriter);
        });
    };
    const CWriteFunction sameInner = inner(leaf);
    const CWriteFunction changedInner = inner(changedLeaf);
    // The base's "int32"; the state below writes the base's other values.
    const auto rest = [](IWriteDataStream& stream) { return stream.WriteInt32("int32", -5); };
    // Each case writes "int32" and "inner" in its own way, after the other values have been
    // written. The last write of a name must decide: -5, 4, -5 ends as the base's value, while -5,
    // 4 ends as a change.
    const Case cases[] = {
        {"the same values", [&](IWriteDataStream& s) { return rest(s) && s.WriteObject("inner", sameInner); }},
        {"a name written twice",
         [&](IWriteDataStream& s) { return rest(s) && s.WriteInt32("int32", -5) && s.WriteObject("inner", sameInner); }},
        {"changed, then back",
         [&](IWriteDataStream& s) {
             return rest(s) && s.WriteInt32("int32", 4) && s.WriteInt32("int32", -5) && s.WriteObject("inner", sameInner);
         }},
        {"back, then changed",
         [&](IWriteDataStream& s) { return rest(s) && s.WriteInt32("int32", 4) && s.WriteObject("inner", sameInner); }},
        {"a nested change", [&](IWriteDataStream& s) { return rest(s) && s.WriteObject("inner", changedInner); }},
        {"a lost child", [&](IWriteDataStream& s) { return rest(s); }},
        {"a failed child over a held one",
         [&](IWriteDataStream& s) {
             s.WriteObject("inner", sameInner);
             // The failed write removes the child that was accepted just before, so "inner" must
             // be absent at the end.
             s.WriteObject("inner", failing);
             return rest(s);
         }},
        {"a removed and rewritten value",
         [&](IWriteDataStream& s) {
             // Removes the name by a failed object write; writing -5 afterwards must bring back
             // the value.
             s.WriteObject("int32", failing);
             return rest(s) && s.WriteObject("inner", sameInner);
         }},
        {"a new name",
         [&](IWriteDataStream& s) { return rest(s) && s.WriteBool("added", true) && s.WriteObject("inner", sameInner); }},
        {"nothing", [](IWriteDataStream&) { return true; }},
    };
    const Snapshot base = Write(MakeState());
    // What the base holds apart from "int32" and "inner", which are left to the cases.
    TreeState others = MakeState();
    others.values.erase("int32");
    others.children.clear();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CWriteFunction write([&](IWriteDataStream& stream) {
            // Runs before the case's own writes and in the same order for both objects, so they
            // differ only in how they are filled.
            others.Serialize(stream);
            return c.write(stream);
        });
        // The same writer goes once through Fill and once through plain writes; the plain result
        // is the reference.
        CIncrementalMemDataObject filled(base.get(), false, nullptr);
        filled.Fill(write);
        CIncrementalMemDataObject written(base.get(), false, nullptr);
        write.Serialize(written);

        EXPECT_EQ(filled.GetCount(), written.GetCount());
        EXPECT_EQ(filled.IsUnchanged(), written.IsUnchanged());
        TreeState shape = MakeState();
        // The model needs this name too, or ReadBack would not ask for the value that one case
        // adds.
        shape.values["added"] = false;
        EXPECT_EQ(ReadBack(filled, shape), ReadBack(written, shape));
        for (const char* name : {"bool", "int32", "inner", "added", "text"})
        {
            EXPECT_EQ(filled.Exists(name), written.Exists(name)) << name;
            // Where plain writing shares the base's cell, filling must share it too. For a name
            // that neither holds, both cells are null and the same check shows that filling has
            // none either.
            if (written.GetCell(name) == base->GetCell(name))
            {
                EXPECT_EQ(filled.GetCell(name), base->GetCell(name)) << name;
            }
        }
    }
    // Every share taken by the snapshots was given back.
    EXPECT_EQ(base->GetCell("int32")->GetShareCount(), 1);
    EXPECT_EQ(base->GetCell("inner")->GetShareCount(), 1);
}

class DiffSnapshotsTest : public ::testing::Test
{
protected:
    // One value changed, one added and one nested value changed.
    static TreeState MakeNewer()
    {
        // Starts from the same state as the base, so exactly these three differences separate the
        // two snapshots.
        TreeState state = MakeState();
        state.values["float64"] = 0.75;
        state.values["added"] = int32_t(1);
        state.children["inner"].children["leaf"].values["x"] = int32_t(8);
        return state;
    }

    // Every name of the object.
    static std::vector<std::string> Names(const CIncrementalMemDataObject& object, const TreeState& shape)
    {
        // Lists the values first and then the children, each in the order of the shape. A name
        // that the shape does not know is not reported.
        std::vector<std::string> names;
        for (const auto& entry : shape.values)
            if (object.Exists(entry.first.c_str()))
                names.push_back(entry.first);
        for (const auto& entry : shape.children)
            if (object.Exists(entry.first.c_str()))
                names.push_back(entry.first);
        return names;
    }

    TreeState older = MakeState();
    TreeState newer = MakeNewer();
    // The older state, read by a reader that also knows the added value.
    TreeState olderShaped = [] {
        // A reader resets a value it knows but does not find, so undoing the addition gives 0 here
        // and not a missing name.
        TreeState state = MakeState();
        state.values["added"] = int32_t(0);
        return state;
    }();
    Snapshot base = Write(older);
    // Must stay declared after base: it is written over base and so has to be built after it and
    // destroyed before it.
    Snapshot next = Write(newer, base.get());
    // Starts without a base, complete and empty, so a test can see what DiffSnapshots sets.
    CIncrementalMemDataObject out{nullptr};
};

TEST_F(DiffSnapshotsTest, UndoReadsOnlyWhatChanged)
{
    // Like newer but without "added", so nothing is lost on the way back and the top level can
    // stay incremental.
    TreeState changed = MakeState();
    changed.values["float64"] = 0.75;
    changed.children["inner"].children["leaf"].values["x"] = int32_t(8);
    const Snapshot changedNext = Write(changed, base.get());
    // The first argument is the state the reader is in, the second the one it should reach. Going
    // from the newer to the base is an undo, so the cells in the difference are the base's.
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*changedNext, *base, out));
    EXPECT_TRUE(out.IsIncremental());
    EXPECT_EQ(Names(out, changed), (std::vector<std::string>{"float64", "inner"}));
    EXPECT_EQ(out.GetCell("float64"), base->GetCell("float64"));
    const CIncrementalMemDataObject* pInner = ChildObject(out, "inner");
    ASSERT_NE(pInner, nullptr);
    EXPECT_TRUE(pInner->IsIncremental());
    // "inner" carries just the leaf, and the leaf just x; depth and gain are shared and left out.
    EXPECT_EQ(pInner->GetCount(), 1);
    EXPECT_EQ(ChildObject(*pInner, "leaf")->GetCount(), 1);

    std::vector<std::string> log;
    // The reader starts from the changed state and must land on the older one, although the log
    // shows that only two values were read.
    EXPECT_EQ(ReadBack(out, changed, &log), older);
    EXPECT_EQ(log, (std::vector<std::string>{"float64", "inner.leaf.x"}));
}

TEST_F(DiffSnapshotsTest, UndoOverAnAddedValueGoesWholeAtThatLevel)
{
    // next holds "added" and base does not: the top level is complete, so that a reader
    // resets the value; the nested levels lost nothing and stay incremental.
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*next, *base, out));
    EXPECT_FALSE(out.IsIncremental());
    // A complete level carries each of the target's names: 11 values and "inner". The cells are
    // still shared, so nothing is copied.
    EXPECT_EQ(out.GetCount(), base->GetCount());
    EXPECT_EQ(out.GetCell("float64"), base->GetCell("float64"));
    EXPECT_EQ(out.GetCell("int32"), base->GetCell("int32"));
    const CIncrementalMemDataObject* pInner = ChildObject(out, "inner");
    ASSERT_NE(pInner, nullptr);
    EXPECT_TRUE(pInner->IsIncremental());
    EXPECT_EQ(pInner->GetCount(), 1);

    std::vector<std::string> log;
    EXPECT_EQ(ReadBack(out, newer, &log), olderShaped);
    // The top-level values are read in order of name, but of the nested ones only x, as the levels
    // below are still incremental. "added" is not in the log: it is reset and not read.
    EXPECT_EQ(log, (std::vector<std::string>{"bool", "bytes", "emptyBytes", "emptyText", "float32", "float64", "int32",
                                             "int64", "nan", "nullText", "text", "inner.leaf.x"}));
}

TEST_F(DiffSnapshotsTest, LostNestedValueMakesOnlyItsLevelComplete)
{
    TreeState lost = MakeState();
    // This time the target lacks a value, one level down. That makes "inner" complete with its two
    // remaining entries, depth and leaf, while the top level stays incremental with "inner" as its
    // one entry.
    lost.children["inner"].values.erase("gain");
    const Snapshot lostNext = Write(lost, base.get());
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *lostNext, out));
    EXPECT_TRUE(out.IsIncremental());
    EXPECT_EQ(out.GetCount(), 1);
    const CIncrementalMemDataObject* pInner = ChildObject(out, "inner");
    ASSERT_NE(pInner, nullptr);
    EXPECT_FALSE(pInner->IsIncremental());
    EXPECT_EQ(pInner->GetCount(), 2);
    // The reader knows "gain" and resets it; the leaf is shared, so it goes whole.
    TreeState expected = MakeState();
    // The model starts with 0.5 and does not find the value in a complete level, so it falls back
    // to 0.
    expected.children["inner"].values["gain"] = 0.0;
    EXPECT_EQ(ReadBack(out, MakeState()), expected);
}

TEST_F(DiffSnapshotsTest, RedoReadsOnlyWhatChanged)
{
    // The same pair as in the undo over an added value, but the other way round. An added name
    // loses nothing, so the level stays incremental; only a name missing from the target makes it
    // complete.
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *next, out));
    EXPECT_TRUE(out.IsIncremental());
    EXPECT_EQ(Names(out, newer), (std::vector<std::string>{"added", "float64", "inner"}));
    EXPECT_EQ(out.GetCell("added"), next->GetCell("added"));
    std::vector<std::string> log;
    EXPECT_EQ(ReadBack(out, olderShaped, &log), newer);
    EXPECT_EQ(log, (std::vector<std::string>{"added", "float64", "inner.leaf.x"}));
}

TEST_F(DiffSnapshotsTest, NotNeighboursLeaveOutAsItWas)
{
    // Neighbours are a snapshot and its own base. next and sibling share a base but neither is the
    // other's, and grandchild is two steps away from base.
    const Snapshot sibling = Write(newer, base.get());
    const Snapshot grandchild = Write(older, next.get());
    // Put in beforehand so that a refused call which clears or fills the output would be noticed.
    out.WriteInt32("kept", 1);
    EXPECT_FALSE(CIncrementalMemDataObject::DiffSnapshots(*next, *sibling, out));
    EXPECT_FALSE(CIncrementalMemDataObject::DiffSnapshots(*base, *grandchild, out));
    EXPECT_EQ(out.GetCount(), 1);
    EXPECT_FALSE(out.IsIncremental());
}

TEST_F(DiffSnapshotsTest, EverythingSharedGivesAnEmptyIncrementalDifference)
{
    const Snapshot same = Write(older, base.get());
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *same, out));
    // Empty and incremental means "change nothing". The next test has the same count with the
    // opposite meaning.
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_TRUE(out.IsIncremental());
}

TEST_F(DiffSnapshotsTest, EmptyTargetGivesAnEmptyCompleteDifference)
{
    // The target has lost each of the names, so the difference is empty but complete, and a reader
    // resets whatever it knows.
    const Snapshot empty = Write(TreeState(), base.get());
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *empty, out));
    EXPECT_EQ(out.GetCount(), 0);
    // The count alone cannot tell this from "no change"; a reader depends on this flag.
    EXPECT_FALSE(out.IsIncremental());
}

TEST_F(DiffSnapshotsTest, ChildrenThatAreNotNeighboursGoWhole)
{
    // next's children were built over base's; rebased over a snapshot made on its own, the
    // child cannot be differenced and the complete child goes out instead of an empty one.
    const Snapshot other = Write(older);
    next->SetBase(other.get());
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*other, *next, out));
    // The target's own cell goes out, with the whole child in it, and not a newly built difference
    // object.
    EXPECT_EQ(out.GetCell("inner"), next->GetCell("inner"));
    EXPECT_FALSE(out.IsIncremental());
    EXPECT_EQ(ReadBack(out, olderShaped), newer);
}

TEST_F(DiffSnapshotsTest, DifferenceOutlivesTheSnapshots)
{
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *next, out));
    // next goes first because it points to base. What the difference needs stays alive through the
    // shares it holds in the cells.
    next.reset();
    base.reset();
    EXPECT_EQ(ReadBack(out, olderShaped), newer);
}

TEST_F(DiffSnapshotsTest, AnotherKindGoesAsTheTargetsCell)
{
    TreeState state = MakeState();
    // The number is the same 9 and only the kind differs. The name exists on both sides, so this
    // is one changed value and not a lost one.
    state.values["int64"] = int32_t(9);
    const Snapshot retyped = Write(state, base.get());
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(*base, *retyped, out));
    EXPECT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetCell("int64"), retyped->GetCell("int64"));
}

} // namespace
