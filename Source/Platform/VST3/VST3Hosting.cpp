/*
 * Implements the host's side of the objects exchanged with a plug-in: the application context,
 * attribute lists, messages, event lists and parameter changes. Interface queries end in
 * AnswerOwn, which adds a reference on success. Attribute lists, messages, event lists and
 * parameter changes delete themselves when their last reference is released, while a queue inside
 * ParameterChanges passes its counting on to its owner. Event and parameter storage is allocated
 * once in the constructors, so adding to a full container is refused rather than growing it.
 */
#include <VST3/VST3Hosting.h>

#include <VST3/VST3Strings.h>

#include <algorithm>
#include <cstring>

namespace Steinberg::Vst {

namespace {

// Answers the object's own interface and FUnknown with one added reference.
template <typename Interface>
tresult AnswerOwn(Interface* object, const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // A null interfaceId matches neither id, because iidEqual is false for null, and so ends in
    // kNoInterface with *obj cleared.
    if (iidEqual(interfaceId, Interface::iid) || iidEqual(interfaceId, FUnknown::iid))
    {
        object->addRef();
        *obj = object;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 AddReference(std::atomic<uint32>& count)
{
    // Relaxed order is enough because a caller adding a reference already holds one, so the object
    // cannot be deleted meanwhile. fetch_add returns the old count, hence the + 1.
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The count left; the caller deletes the object at 0.
uint32 DropReference(std::atomic<uint32>& count)
{
    // The release half publishes what each holder wrote, and the acquire half lets the thread that
    // reaches 0 see those writes before it deletes the object.
    return count.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

} // namespace

// PlugInterfaceSupport

PlugInterfaceSupport::PlugInterfaceSupport()
{
    // isPlugInterfaceSupported answers from this list alone, so an interface missing here is
    // reported as unsupported until addPlugInterfaceSupported adds it.
    for (const InterfaceId& id :
         {IComponent::iid, IAudioProcessor::iid, IEditController::iid, IEditController2::iid, IConnectionPoint::iid,
          IUnitInfo::iid, IMidiMapping::iid, IComponentHandler::iid, IComponentHandler2::iid, IUnitHandler::iid,
          IPlugFrame::iid})
        m_supported.emplace_back(id);
}

PlugInterfaceSupport::~PlugInterfaceSupport() = default;

tresult PlugInterfaceSupport::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IPlugInterfaceSupport>(this, interfaceId, obj);
}

tresult PlugInterfaceSupport::isPlugInterfaceSupported(const TUID interfaceId)
{
    // A null id turns into the all-zero id and is then looked up like any other.
    const FUID id = FUID::fromTUID(interfaceId);
    return std::find(m_supported.begin(), m_supported.end(), id) != m_supported.end() ? kResultTrue : kResultFalse;
}

void PlugInterfaceSupport::addPlugInterfaceSupported(const TUID interfaceId)
{
    const FUID id = FUID::fromTUID(interfaceId);
    // Skipping an id already present keeps repeated calls from growing the list.
    if (std::find(m_supported.begin(), m_supported.end(), id) == m_supported.end())
        m_supported.push_back(id);
}

// HostApplication

HostApplication::HostApplication() = default;
HostApplication::~HostApplication() = default;

tresult HostApplication::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // The pointer handed out is that of the member m_interfaceSupport, not of this object, so the
    // member's own queryInterface takes the reference.
    if (iidEqual(interfaceId, IPlugInterfaceSupport::iid))
        return m_interfaceSupport.queryInterface(interfaceId, obj);
    return AnswerOwn<IHostApplication>(this, interfaceId, obj);
}

tresult HostApplication::getName(String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    StringConvert::toString128("Vantry VST3 Host", name);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    FUnknown* object = nullptr;
    // The class id is compared with interface ids: asking for the class IMessage::iid yields a
    // HostMessage. The interface wanted on the new object is chosen separately by interfaceId.
    if (iidEqual(cid, IMessage::iid))
        object = new HostMessage;
    else if (iidEqual(cid, IAttributeList::iid))
        object = new HostAttributeList;
    else
        return kNoInterface;
    // The new object starts with one reference. On success the query raises the count to 2 and
    // release leaves 1 for the caller; on failure release takes it to 0, which deletes the object,
    // and *obj stays null.
    const tresult result = object->queryInterface(interfaceId, obj);
    object->release();
    return result;
}

// HostAttributeList

HostAttributeList::HostAttributeList() = default;
HostAttributeList::~HostAttributeList() = default;

tresult HostAttributeList::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IAttributeList>(this, interfaceId, obj);
}

uint32 HostAttributeList::addRef()
{
    return AddReference(m_refCount);
}

uint32 HostAttributeList::release()
{
    const uint32 count = DropReference(m_refCount);
    if (count == 0)
        delete this;
    return count;
}

tresult HostAttributeList::setInt(AttrID id, int64 value)
{
    if (id == nullptr)
        return kInvalidArgument;
    // An id holds one value whatever its type, so setting an integer replaces a float, string or
    // binary stored under the same id.
    m_values.insert_or_assign(std::string(id), Value(value));
    return kResultOk;
}

tresult HostAttributeList::getInt(AttrID id, int64& value)
{
    if (id == nullptr)
        return kInvalidArgument;
    const auto found = m_values.find(std::string_view(id));
    // Types are not converted: an id set by setFloat gives kResultFalse here, and value is left
    // untouched.
    if (found == m_values.end() || !std::holds_alternative<int64>(found->second))
        return kResultFalse;
    value = std::get<int64>(found->second);
    return kResultOk;
}

tresult HostAttributeList::setFloat(AttrID id, double value)
{
    if (id == nullptr)
        return kInvalidArgument;
    m_values.insert_or_assign(std::string(id), Value(value));
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID id, double& value)
{
    if (id == nullptr)
        return kInvalidArgument;
    const auto found = m_values.find(std::string_view(id));
    if (found == m_values.end() || !std::holds_alternative<double>(found->second))
        return kResultFalse;
    value = std::get<double>(found->second);
    return kResultOk;
}

tresult HostAttributeList::setString(AttrID id, const TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    // The list keeps its own copy, up to the first zero unit, so the caller's buffer need not
    // outlive the call.
    m_values.insert_or_assign(std::string(id), Value(std::u16string(string)));
    return kResultOk;
}

tresult HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    // At least one whole TChar is required; with less, the subtraction of 1 below would wrap
    // around to a huge count.
    if (id == nullptr || string == nullptr || sizeInBytes < sizeof(TChar))
        return kInvalidArgument;
    const auto found = m_values.find(std::string_view(id));
    if (found == m_values.end() || !std::holds_alternative<std::u16string>(found->second))
        return kResultFalse;
    const std::u16string& text = std::get<std::u16string>(found->second);
    // The size is in bytes and one unit is kept for the terminator. With sizeInBytes 8 there are 4
    // units, so a text of 10 is cut to 3 and the result is still kResultOk.
    const size_t count = std::min<size_t>(text.size(), sizeInBytes / sizeof(TChar) - 1);
    std::copy_n(text.data(), count, string);
    string[count] = 0;
    return kResultOk;
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data is accepted with size 0 and stores an empty block.
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const uint8*>(data);
    m_values.insert_or_assign(std::string(id), Value(std::vector<uint8>(bytes, bytes + sizeInBytes)));
    return kResultOk;
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    if (id == nullptr)
        return kInvalidArgument;
    const auto found = m_values.find(std::string_view(id));
    if (found == m_values.end() || !std::holds_alternative<std::vector<uint8>>(found->second))
        return kResultFalse;
    const std::vector<uint8>& bytes = std::get<std::vector<uint8>>(found->second);
    // The caller gets a pointer into the stored vector, not a copy; setting the same id again or
    // deleting the list ends its validity. For an empty block the pointer may be null although the
    // result is kResultOk.
    data = bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

// HostMessage

HostMessage::HostMessage() : m_attributes(new HostAttributeList) {}

HostMessage::~HostMessage()
{
    // Released rather than deleted, so a list on which someone else holds a reference outlives the
    // message.
    m_attributes->release();
}

tresult HostMessage::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IMessage>(this, interfaceId, obj);
}

uint32 HostMessage::addRef()
{
    return AddReference(m_refCount);
}

uint32 HostMessage::release()
{
    const uint32 count = DropReference(m_refCount);
    if (count == 0)
        delete this;
    return count;
}

FIDString HostMessage::getMessageID()
{
    // The flag is needed because a std::string cannot represent null. The returned pointer belongs
    // to m_id and is good only until the id is next set or the message is deleted.
    return m_hasId ? m_id.c_str() : nullptr;
}

void HostMessage::setMessageID(FIDString id)
{
    m_hasId = id != nullptr;
    m_id = id != nullptr ? id : "";
}

IAttributeList* HostMessage::getAttributes()
{
    // No reference is added, so a caller keeping the list beyond the message must call addRef
    // itself.
    return m_attributes;
}

// EventList

EventList::EventList(int32 maxSize)
    : m_events(new Event[static_cast<size_t>(std::max(maxSize, 0))]()), m_maxSize(std::max(maxSize, 0))
{
}

EventList::~EventList() = default;

tresult EventList::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IEventList>(this, interfaceId, obj);
}

uint32 EventList::addRef()
{
    return AddReference(m_refCount);
}

uint32 EventList::release()
{
    const uint32 count = DropReference(m_refCount);
    if (count == 0)
        delete this;
    return count;
}

tresult EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= m_count)
        return kInvalidArgument;
    e = m_events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e)
{
    // The capacity is fixed, and a negative maxSize was clamped to 0, so such a list refuses every
    // event.
    if (m_count >= m_maxSize)
        return kResultFalse;
    m_events[static_cast<size_t>(m_count++)] = e;
    return kResultOk;
}

// ParamValueQueue

tresult ParamValueQueue::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IParamValueQueue>(this, interfaceId, obj);
}

uint32 ParamValueQueue::addRef()
{
    // Queues are elements of the owner's array and cannot be deleted singly; a reference to one
    // keeps the whole ParameterChanges alive.
    return m_owner->addRef();
}

uint32 ParamValueQueue::release()
{
    // If this was the last reference, the owner deletes itself and this queue with it, so no
    // member may be touched afterwards.
    return m_owner->release();
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= m_count)
        return kInvalidArgument;
    sampleOffset = m_points[index].sampleOffset;
    value = m_points[index].value;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Points stay sorted by sampleOffset with one point per offset. Searching from the end makes
    // points that arrive in order cheap. With offsets 0, 64, 128 and a new 100, at goes from 3 to
    // 2 and stops, since 64 is not greater.
    int32 at = m_count;
    while (at > 0 && m_points[at - 1].sampleOffset > sampleOffset)
        --at;
    // Comes before the capacity test so that a full queue can still replace the value at an
    // existing offset.
    if (at > 0 && m_points[at - 1].sampleOffset == sampleOffset)
    {
        m_points[at - 1].value = value;
        index = at - 1;
        return kResultOk;
    }
    if (m_count >= m_maxPoints)
        return kResultFalse;
    // The ranges overlap, so the last point must move first. The test above guarantees that the
    // slot at m_count exists.
    std::copy_backward(m_points + at, m_points + m_count, m_points + m_count + 1);
    m_points[at] = {sampleOffset, value};
    ++m_count;
    index = at;
    return kResultOk;
}

// ParameterChanges

ParameterChanges::ParameterChanges(int32 maxQueues, int32 maxPointsPerQueue)
    : m_queues(new ParamValueQueue[static_cast<size_t>(std::max(maxQueues, 0))]),
      m_points(new ParamValueQueue::Point[static_cast<size_t>(std::max(maxQueues, 0)) *
                                          static_cast<size_t>(std::max(maxPointsPerQueue, 0))]()),
      m_maxQueues(std::max(maxQueues, 0))
{
    // All queues share one block of points, cut into equal slices: with 3 queues of 16 points the
    // block holds 48 and queue 2 starts at point 32. The clamping matches the one used for the
    // allocation.
    const int32 maxPoints = std::max(maxPointsPerQueue, 0);
    for (int32 i = 0; i < m_maxQueues; ++i)
    {
        ParamValueQueue& queue = m_queues[static_cast<size_t>(i)];
        queue.m_owner = this;
        queue.m_points = m_points.get() + static_cast<size_t>(i) * static_cast<size_t>(maxPoints);
        queue.m_maxPoints = maxPoints;
    }
}

ParameterChanges::~ParameterChanges() = default;

tresult ParameterChanges::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerOwn<IParameterChanges>(this, interfaceId, obj);
}

uint32 ParameterChanges::addRef()
{
    return AddReference(m_refCount);
}

uint32 ParameterChanges::release()
{
    const uint32 count = DropReference(m_refCount);
    if (count == 0)
        delete this;
    return count;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    // Bounded by the queues in use, not by those allocated. The returned pointer carries no added
    // reference.
    if (index < 0 || index >= m_used)
        return nullptr;
    return &m_queues[static_cast<size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // A parameter has at most one queue, so asking again for the same id returns the queue it
    // already has, with its points.
    for (int32 i = 0; i < m_used; ++i)
    {
        if (m_queues[static_cast<size_t>(i)].m_id == id)
        {
            index = i;
            return &m_queues[static_cast<size_t>(i)];
        }
    }
    if (m_used >= m_maxQueues)
    {
        index = -1;
        return nullptr;
    }
    ParamValueQueue& queue = m_queues[static_cast<size_t>(m_used)];
    // The slot may have served another parameter before a clear, so both its id and its count are
    // set anew.
    queue.m_id = id;
    queue.m_count = 0;
    index = m_used++;
    return &queue;
}

void ParameterChanges::clear()
{
    // The queues and their points stay allocated for reuse. A queue pointer obtained earlier still
    // points at its slot, which the next addParameterData may give to a different parameter.
    for (int32 i = 0; i < m_used; ++i)
        m_queues[static_cast<size_t>(i)].clear();
    m_used = 0;
}

} // namespace Steinberg::Vst
