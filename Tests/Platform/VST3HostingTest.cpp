// The host-side VST3 objects: the event list and parameter changes with their fixed room
// (nothing allocated once made), the host application with its messages and attribute lists,
// and reference counts shared between threads.

#include <VST3/VST3.h>

#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// A named namespace keeps the using-directives below out of the sources compiled after this one.
namespace VST3HostingTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Counts the calling thread's allocations while it lives.
struct CVST3HostingAllocationScope
{
    // The count is cleared before counting is switched on, so it starts at this object's
    // construction. Scopes must not be nested on one thread: an inner one would clear the outer
    // one's count and, when it ends, stop its counting.
    CVST3HostingAllocationScope()
    {
        TestSupport::g_nAllocations = 0;
        TestSupport::t_bCountingThisThread = true;
    }
    ~CVST3HostingAllocationScope() { TestSupport::t_bCountingThisThread = false; }
    // Can be read while counting goes on, which is how the tests use it before the scope ends.
    long Count() const { return TestSupport::g_nAllocations.load(); }
};

// Sets type together with noteOn, because type tells a reader which of the overlapping payloads
// the event holds. The event starts value-initialised, so fields not set here do not carry stray
// stack contents.
Event VST3HostingNoteOn(int32 offset, int16 pitch)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = 0.5f;
    return e;
}

TEST(VST3Hosting, EventListRefusesBeyondItsRoomWithoutAllocating)
{
    // Made before the scope below, so the room taken at construction is not counted. The object
    // starts with one reference, and the release at the end answers 0.
    auto* events = new EventList(EventList::kDefaultMaxSize);
    EXPECT_EQ(events->getMaxSize(), 2048);
    {
        CVST3HostingAllocationScope scope;
        // The second round shows that clear() gives the whole room back: all 2048 events have to
        // fit again, still without an allocation.
        for (int round = 0; round < 2; ++round)
        {
            for (int32 i = 0; i < 2048; ++i)
            {
                // The offset is the event's own index and the pitch wraps at 128, so the last
                // event can be recognised: offset 2047, pitch 2047 % 128 = 127.
                Event e = VST3HostingNoteOn(i, static_cast<int16>(i % 128));
                ASSERT_EQ(events->addEvent(e), kResultOk) << i;
            }
            Event extra = VST3HostingNoteOn(0, 60);
            EXPECT_EQ(events->addEvent(extra), kResultFalse);
            EXPECT_EQ(events->getEventCount(), 2048);
            Event read{};
            ASSERT_EQ(events->getEvent(2047, read), kResultOk);
            EXPECT_EQ(read.sampleOffset, 2047);
            EXPECT_EQ(read.noteOn.pitch, 2047 % 128);
            EXPECT_EQ(events->getEvent(2048, read), kInvalidArgument);
            EXPECT_EQ(events->getEvent(-1, read), kInvalidArgument);
            events->clear();
            EXPECT_EQ(events->getEventCount(), 0);
            // The number of events held bounds the index, not the room: 0 was readable a moment
            // ago and is refused once the list is cleared.
            EXPECT_EQ(events->getEvent(0, read), kInvalidArgument);
        }
        EXPECT_EQ(scope.Count(), 0);
    }
    EXPECT_EQ(events->release(), 0u);
}

TEST(VST3Hosting, ParameterChangesKeepOneQueuePerIdWithoutAllocating)
{
    // Room for three parameter ids with four points each.
    auto* changes = new ParameterChanges(3, 4);
    EXPECT_EQ(changes->getMaxParameters(), 3);
    CVST3HostingAllocationScope scope;
    for (int round = 0; round < 2; ++round)
    {
        // Neither a valid index nor the -1 of a refusal, so the check below proves that the call
        // wrote it.
        int32 index = -2;
        IParamValueQueue* first = changes->addParameterData(10, index);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(index, 0);
        IParamValueQueue* second = changes->addParameterData(20, index);
        EXPECT_EQ(index, 1);
        // An id already present gives back its own queue and index and takes no new place. That is
        // why 30 still fits as the third id and 40 is the first one refused.
        EXPECT_EQ(changes->addParameterData(10, index), first);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(first->getParameterId(), 10u);
        EXPECT_EQ(second->getParameterId(), 20u);
        ASSERT_NE(changes->addParameterData(30, index), nullptr);
        EXPECT_EQ(changes->addParameterData(40, index), nullptr);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(changes->getParameterCount(), 3);
        EXPECT_EQ(changes->getParameterData(1), second);
        EXPECT_EQ(changes->getParameterData(3), nullptr);
        EXPECT_EQ(changes->getParameterData(-1), nullptr);

        // Points in sample-offset order; one offset holds one value; room for four.
        struct SPoint
        {
            int32 offset;
            double value;
            int32 index;
        };
        // Traced: 0 goes to index 0 and 64 to index 1; 32 is inserted before 64, at index 1; the
        // second 64 finds its offset at index 2 and replaces 0.2 with 0.4; 128 is appended at
        // index 3. Five calls leave four points.
        for (const SPoint& point : {SPoint{0, 0.1, 0}, SPoint{64, 0.2, 1}, SPoint{32, 0.3, 1}, SPoint{64, 0.4, 2},
                                    SPoint{128, 0.5, 3}})
        {
            int32 at = -1;
            EXPECT_EQ(first->addPoint(point.offset, point.value, at), kResultOk) << point.offset;
            EXPECT_EQ(at, point.index) << point.offset;
        }
        int32 at = -1;
        // A fifth distinct offset finds the queue full; the loop below shows that the points
        // already there stay as they were.
        EXPECT_EQ(first->addPoint(256, 0.6, at), kResultFalse);
        ASSERT_EQ(first->getPointCount(), 4);
        const int32 offsets[] = {0, 32, 64, 128};
        const double values[] = {0.1, 0.3, 0.4, 0.5};
        for (int32 i = 0; i < 4; ++i)
        {
            int32 offset = -1;
            double value = -1.0;
            ASSERT_EQ(first->getPoint(i, offset, value), kResultOk);
            EXPECT_EQ(offset, offsets[i]);
            EXPECT_EQ(value, values[i]);
        }
        int32 offset = 0;
        double value = 0.0;
        EXPECT_EQ(first->getPoint(4, offset, value), kInvalidArgument);
        EXPECT_EQ(second->getPointCount(), 0);

        // Clearing has to empty the queues as well as the list of ids. If the points of round one
        // survived, offset 64 would be found at index 2 in round two, where index 1 is expected.
        changes->clear();
        EXPECT_EQ(changes->getParameterCount(), 0);
        EXPECT_EQ(changes->getParameterData(0), nullptr);
    }
    EXPECT_EQ(scope.Count(), 0);
    // A queue counts its references with its changes.
    IParamValueQueue* queue = nullptr;
    int32 index = 0;
    // Queue and changes answer from one count: the reference from construction plus the one taken
    // through the queue makes 2. Releasing the changes therefore leaves the queue usable, and the
    // release through the queue is the last, after which neither pointer may be used.
    queue = changes->addParameterData(5, index);
    EXPECT_EQ(queue->addRef(), 2u);
    EXPECT_EQ(changes->release(), 1u);
    EXPECT_EQ(queue->release(), 0u);
}

TEST(VST3Hosting, ObjectsAnswerOnlyTheirOwnInterfaces)
{
    auto* events = new EventList(1);
    auto* changes = new ParameterChanges(1);
    auto* stream = new MemoryStream;
    auto* attributes = new HostAttributeList;
    auto* message = new HostMessage;
    struct SObject
    {
        FUnknown* object;
        const InterfaceId& own;
    };
    for (const SObject& each : {SObject{events, IEventList::iid}, SObject{changes, IParameterChanges::iid},
                                SObject{stream, IBStream::iid}, SObject{attributes, IAttributeList::iid},
                                SObject{message, IMessage::iid}})
    {
        void* obj = nullptr;
        ASSERT_EQ(each.object->queryInterface(each.own, &obj), kResultOk);
        // A void pointer carries no type, so this cast is right only when the interface starts at
        // the same address as its FUnknown part; the comparison checks just that.
        EXPECT_EQ(static_cast<FUnknown*>(obj), each.object);
        // The successful query took a reference, and giving it back must leave only the one from
        // construction.
        EXPECT_EQ(each.object->release(), 1u);
        obj = nullptr;
        ASSERT_EQ(each.object->queryInterface(FUnknown::iid, &obj), kResultOk);
        EXPECT_EQ(each.object->release(), 1u);
        // Any non-null value would do; it makes the null check after the refused query meaningful.
        obj = &obj;
        EXPECT_EQ(each.object->queryInterface(IComponent::iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
        // Reaching 0 here also shows that the refused query took no reference.
        EXPECT_EQ(each.object->release(), 0u);
    }
}

class CVST3HostingNamedHost : public HostApplication
{
public:
    tresult getName(String128 name) override
    {
        StringConvert::toString128("Quillon Test Host", name);
        return kResultOk;
    }
};

TEST(VST3Hosting, HostApplicationNamesItselfAndCreatesMessages)
{
    CVST3HostingNamedHost host;
    IHostApplication* context = &host;
    String128 name{};
    ASSERT_EQ(context->getName(name), kResultOk);
    EXPECT_EQ(StringConvert::toUTF8(name), "Quillon Test Host");
    HostApplication plain;
    // The same buffer is used again. This name has 16 characters against 17 before, so a missing
    // terminator would leave the old last letter visible.
    ASSERT_EQ(plain.getName(name), kResultOk);
    EXPECT_EQ(StringConvert::toUTF8(name), "Vantry VST3 Host");

    TUID messageId;
    TUID listId;
    TUID componentId;
    // createInstance is given raw id arrays, so the interface ids are first copied into local
    // ones.
    FUID(IMessage::iid).toTUID(messageId);
    FUID(IAttributeList::iid).toTUID(listId);
    FUID(IComponent::iid).toTUID(componentId);
    void* obj = nullptr;
    ASSERT_EQ(context->createInstance(messageId, messageId, &obj), kResultOk);
    auto* message = static_cast<IMessage*>(obj);
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("parameters");
    EXPECT_STREQ(message->getMessageID(), "parameters");
    ASSERT_NE(message->getAttributes(), nullptr);
    EXPECT_EQ(message->getAttributes()->setInt("count", 3), kResultOk);
    EXPECT_EQ(message->release(), 0u);

    ASSERT_EQ(context->createInstance(listId, listId, &obj), kResultOk);
    static_cast<IAttributeList*>(obj)->release();
    obj = &obj;
    EXPECT_EQ(context->createInstance(componentId, componentId, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    // The class is one the host can create, but the interface asked for is not the message's own;
    // the call must refuse and null the pointer.
    EXPECT_EQ(context->createInstance(messageId, listId, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    // The interfaces the host supports.
    IPlugInterfaceSupport* support = nullptr;
    ASSERT_EQ(context->queryInterface(IPlugInterfaceSupport::iid, reinterpret_cast<void**>(&support)), kResultOk);
    EXPECT_EQ(support->isPlugInterfaceSupported(IEditController::iid), kResultTrue);
    EXPECT_EQ(support->isPlugInterfaceSupported(IHostApplication::iid), kResultFalse);
    // Added through the host object and then seen through the pointer queried earlier, so both
    // reach the same set of interfaces.
    host.getPlugInterfaceSupport()->addPlugInterfaceSupported(IHostApplication::iid);
    EXPECT_EQ(support->isPlugInterfaceSupported(IHostApplication::iid), kResultTrue);
}

TEST(VST3Hosting, AttributeListValues)
{
    auto* list = new HostAttributeList;
    EXPECT_EQ(list->setInt("int", -5), kResultOk);
    EXPECT_EQ(list->setFloat("float", 0.25), kResultOk);
    EXPECT_EQ(list->setString("text", u"Grüße"), kResultOk);
    // The zero in the middle shows that the stored length comes from the size argument and not
    // from a terminator.
    const unsigned char bytes[] = {1, 2, 0, 4};
    EXPECT_EQ(list->setBinary("bytes", bytes, sizeof(bytes)), kResultOk);

    int64 i = 0;
    EXPECT_EQ(list->getInt("int", i), kResultOk);
    EXPECT_EQ(i, -5);
    double f = 0.0;
    EXPECT_EQ(list->getFloat("float", f), kResultOk);
    EXPECT_EQ(f, 0.25);
    TChar text[8];
    EXPECT_EQ(list->getString("text", text, sizeof(text)), kResultOk);
    EXPECT_EQ(std::u16string(text), u"Grüße");
    // The size is in bytes: room for three units and the terminator.
    EXPECT_EQ(list->getString("text", text, 4 * sizeof(TChar)), kResultOk);
    EXPECT_EQ(std::u16string(text), u"Grü");
    const void* data = nullptr;
    uint32 size = 0;
    EXPECT_EQ(list->getBinary("bytes", data, size), kResultOk);
    ASSERT_EQ(size, sizeof(bytes));
    EXPECT_EQ(std::memcmp(data, bytes, size), 0);

    // Missing names, other kinds and bad arguments.
    EXPECT_EQ(list->getInt("float", i), kResultFalse);
    EXPECT_EQ(list->getFloat("missing", f), kResultFalse);
    EXPECT_EQ(list->getString("int", text, sizeof(text)), kResultFalse);
    EXPECT_EQ(list->getString("text", nullptr, sizeof(text)), kInvalidArgument);
    // One byte cannot hold even a terminator, which takes a whole TChar.
    EXPECT_EQ(list->getString("text", text, 1), kInvalidArgument);
    EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);
    EXPECT_EQ(list->setString("null", nullptr), kInvalidArgument);
    EXPECT_EQ(list->setBinary("null", nullptr, 4), kInvalidArgument);
    // Still the value read earlier, so the refused getInt above did not touch its output.
    EXPECT_EQ(i, -5);
    // A value replaced by another kind.
    EXPECT_EQ(list->setFloat("int", 1.5), kResultOk);
    // A name holds one value whatever its kind, so the float has displaced the integer instead of
    // standing beside it.
    EXPECT_EQ(list->getInt("int", i), kResultFalse);
    EXPECT_EQ(list->release(), 0u);
}

// References taken and given back on many threads at once leave the count exact.
TEST(VST3Hosting, ReferenceCountsAcrossThreads)
{
    auto* events = new EventList(1);
    auto* changes = new ParameterChanges(1);
    auto* stream = new MemoryStream;
    auto* message = new HostMessage;
    std::vector<FUnknown*> objects{events, changes, stream, message};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The vector is captured by reference and stays unchanged until the threads are joined.
        // Each thread gives back only references it took, so the count never drops below the one
        // from construction and no object is destroyed during the run.
        threads.emplace_back([&objects] {
            for (int i = 0; i < 2000; ++i)
            {
                for (FUnknown* object : objects)
                    object->addRef();
                for (FUnknown* object : objects)
                    object->release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (FUnknown* object : objects)
    {
        // An answer of 2 means the count was back at exactly 1 after 4 * 2000 = 8000 pairs on each
        // object; a lost update would show here as another number. The two releases then undo this
        // reference and the one from construction.
        EXPECT_EQ(object->addRef(), 2u);
        object->release();
        EXPECT_EQ(object->release(), 0u);
    }
}

} // namespace VST3HostingTest
