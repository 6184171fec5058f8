/*
 * Checks the rules by which the dictionary registers, hands back and deletes objects, with and
 * without a message log. Objects that count their own deletion show whether ownership was
 * honoured, and a listener on the removed event shows which entries were announced. The counters
 * and listeners are shared with the dictionary by reference or pointer, so each test has to keep
 * them alive, or take them off, for as long as the dictionary may use them.
 */
#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Vantry::AppEngine::CAppObjectsDictionary;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::Runtime::CDynamicObject;
using Vantry::Runtime::IConstDynamicObjectsDictionary;

namespace {

// A dynamic object that counts its deletion.
class CCountedObject : public CDynamicObject
{
public:
    // The counter belongs to the test and has to outlive the object, as the destructor still
    // writes to it.
    explicit CCountedObject(int& deleted) : m_deleted(deleted) {}
    ~CCountedObject() override { ++m_deleted; }

private:
    int& m_deleted;
};

// Records the ids the removed event announces.
class CRemovedRecorder : public Vantry::Core::TIArgCommand<IConstDynamicObjectsDictionary::Entry&>
{
public:
    // The name is copied into a string, so it can be compared after the entry and even the
    // dictionary are gone.
    void Execute(IConstDynamicObjectsDictionary::Entry& entry) override { names.emplace_back(entry.pName); }
    std::vector<std::string> names;
};

} // namespace

TEST(AppObjectsDictionary, DuplicateIdIsRefusedLoggedOnceAndTheOwnedObjectDeleted)
{
    int deleted = 0; // outlives the dictionary, which deletes the objects it owns
    CMemMessageLog log;
    CAppObjectsDictionary dictionary(&log);
    auto* pFirst = new CCountedObject(deleted);
    EXPECT_TRUE(dictionary.Add("gain", pFirst, true));
    // No pointer to the second object is kept here: with the ownership flag set, the dictionary
    // takes charge of it even when it refuses the id, and deletes it before Add returns.
    EXPECT_FALSE(dictionary.Add("gain", new CCountedObject(deleted), true));
    EXPECT_EQ(deleted, 1);
    // The entry registered first stays in place; a duplicate does not replace it.
    EXPECT_EQ(dictionary.FindObject("gain"), pFirst);
    // Asserted, since the lines below read entry 0.
    ASSERT_EQ(log.GetEntriesCount(), 1);
    EXPECT_EQ(log.GetEntry(0).type, Vantry::Core::IMessageLog::kError);
    EXPECT_EQ(log.GetEntry(0).level, 0u);
    EXPECT_STREQ(log.GetEntry(0).text.GetString(),
                 "'gain' : this object identifier already exists, use another identifier.");
}

TEST(AppObjectsDictionary, WithoutLogARefusalIsOnlyFalse)
{
    CAppObjectsDictionary dictionary;
    // Lives on the stack, so it is passed with the flag false; an owned object would be deleted by
    // the dictionary.
    CDynamicObject kept;
    EXPECT_TRUE(dictionary.Add("gain", new CDynamicObject, true));
    EXPECT_FALSE(dictionary.Add("gain", &kept, false));
    // A null id is refused in the same way as a duplicate.
    EXPECT_FALSE(dictionary.Add(nullptr, &kept, false));
    EXPECT_EQ(dictionary.GetCount(), 1);
}

TEST(AppObjectsDictionary, NullIdIsLoggedAsEmpty)
{
    CMemMessageLog log;
    CAppObjectsDictionary dictionary(&log);
    CDynamicObject kept;
    // The refusal of a null id uses the duplicate's message with nothing between the quotes.
    EXPECT_FALSE(dictionary.Add(nullptr, &kept, false));
    ASSERT_EQ(log.GetEntriesCount(), 1);
    EXPECT_STREQ(log.GetEntry(0).text.GetString(),
                 "'' : this object identifier already exists, use another identifier.");
}

TEST(AppObjectsDictionary, SetMessageLogReturnsThePreviousLog)
{
    CAppObjectsDictionary dictionary;
    CMemMessageLog first;
    CMemMessageLog second;
    // The first call returns null because a default-constructed dictionary has no log.
    EXPECT_EQ(dictionary.SetMessageLog(&first), nullptr);
    EXPECT_EQ(dictionary.SetMessageLog(&second), &first);
    EXPECT_EQ(dictionary.GetMessageLog(), &second);
}

TEST(AppObjectsDictionary, DetachOfMissingIdLeavesTheFlag)
{
    CAppObjectsDictionary dictionary;
    // Neither 0 nor 1, so a write of either value to the flag would show.
    int owned = 7;
    EXPECT_EQ(dictionary.Detach("missing", owned), nullptr);
    EXPECT_EQ(owned, 7);
}

TEST(AppObjectsDictionary, DetachOfOwnedEntryAnnouncesAndKeepsTheObject)
{
    CAppObjectsDictionary dictionary;
    CRemovedRecorder removed;
    dictionary.GetRemovedEvent().AddListener(&removed);
    int deleted = 0;
    auto* pObject = new CCountedObject(deleted);
    dictionary.Add("gain", pObject, true);
    int owned = 0;
    // Detaching hands the ownership back: the flag becomes 1, the object stays alive, and from
    // here on the test has to delete it.
    EXPECT_EQ(dictionary.Detach("gain", owned), pObject);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(removed.names, std::vector<std::string>{"gain"});
    EXPECT_EQ(dictionary.FindObject("gain"), nullptr);
    // The recorder is declared after the dictionary and so is destroyed before it; it is taken off
    // the event first.
    dictionary.GetRemovedEvent().RemoveAllListeners(&removed);
    delete pObject;
}

TEST(AppObjectsDictionary, DestructionAnnouncesEveryEntryOnceAndDeletesOwnedObjects)
{
    // Recorder, counter and unowned object stand outside the block because the dictionary's
    // destructor still announces and deletes.
    CRemovedRecorder removed;
    int deleted = 0;
    CDynamicObject notOwned;
    {
        CAppObjectsDictionary dictionary;
        dictionary.GetRemovedEvent().AddListener(&removed);
        dictionary.Add("a", new CCountedObject(deleted), true);
        dictionary.Add("b", &notOwned, false);
        dictionary.Add("c", new CCountedObject(deleted), true);
    }
    // Sorted so that the test does not depend on the order in which the entries are announced.
    std::sort(removed.names.begin(), removed.names.end());
    EXPECT_EQ(removed.names, (std::vector<std::string>{"a", "b", "c"}));
    // Two of the three entries were owned; the object on the stack is announced but not deleted.
    EXPECT_EQ(deleted, 2);
}

TEST(AppObjectsDictionary, RemoveAndClearDeleteOwnedObjects)
{
    CAppObjectsDictionary dictionary;
    int deleted = 0;
    dictionary.Add("a", new CCountedObject(deleted), true);
    dictionary.Add("b", new CCountedObject(deleted), true);
    dictionary.Remove("a");
    // An unknown id is ignored, so the count of deletions stays at 1.
    dictionary.Remove("missing");
    EXPECT_EQ(deleted, 1);
    // Deletes just the object that is left, which takes the count from 1 to 2; the one removed
    // before is not deleted again.
    dictionary.Clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(dictionary.GetCount(), 0);
}
