#pragma once

// Host-side objects handed to VST3 plug-ins: the host context with its messages and
// attribute lists, and the event list and parameter changes of a process call. Reference
// counts change atomically; an object made with new starts with one reference and deletes
// itself on the last release (the host application excepted, which its owner deletes).

#include <VST3/VST3Interfaces.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Steinberg::Vst {

// Which plug-in interfaces a host supports: a list of ids. It does not count references; it
// lives as long as its owner.
class PlugInterfaceSupport : public IPlugInterfaceSupport
{
public:
    PlugInterfaceSupport();
    virtual ~PlugInterfaceSupport();

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult isPlugInterfaceSupported(const TUID interfaceId) override;
    void addPlugInterfaceSupported(const TUID interfaceId);

private:
    std::vector<FUID> m_supported;
};

// The host context given to IPluginBase::initialize. It creates messages and attribute
// lists for the plug-in and answers IPlugInterfaceSupport with the plug-in interfaces the
// host calls. It does not count references: the owner deletes it after the plug-in has been
// terminated.
class HostApplication : public IHostApplication
{
public:
    HostApplication();
    virtual ~HostApplication();

    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // Writes the host's name.
    tresult getName(String128 name) override;
    // A new IMessage or IAttributeList when the class id names one of them, asked for the
    // interface id; kNoInterface and null otherwise.
    tresult createInstance(TUID cid, TUID interfaceId, void** obj) override;

    PlugInterfaceSupport* getPlugInterfaceSupport() { return &m_interfaceSupport; }

private:
    PlugInterfaceSupport m_interfaceSupport;
};

// A list of named values: integers, floating-point numbers, UTF-16 texts and byte blocks.
class HostAttributeList : public IAttributeList
{
public:
    HostAttributeList();
    virtual ~HostAttributeList();

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult setInt(AttrID id, int64 value) override;
    tresult getInt(AttrID id, int64& value) override;
    tresult setFloat(AttrID id, double value) override;
    tresult getFloat(AttrID id, double& value) override;
    tresult setString(AttrID id, const TChar* string) override;
    // Copies as much of the text as fits with a terminator.
    tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
    tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
    // The bytes stay the list's, valid until the value changes.
    tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
    using Value = std::variant<int64, double, std::u16string, std::vector<uint8>>;

    std::atomic<uint32> m_refCount{1};
    std::map<std::string, Value, std::less<>> m_values;
};

// A message with an id and its attribute list.
class HostMessage : public IMessage
{
public:
    HostMessage();
    virtual ~HostMessage();

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // Null until set.
    FIDString getMessageID() override;
    void setMessageID(FIDString id) override;
    IAttributeList* getAttributes() override;

private:
    std::atomic<uint32> m_refCount{1};
    std::string m_id;
    bool m_hasId = false;
    HostAttributeList* m_attributes = nullptr;
};

// The events of one process call, with room for a fixed number made at construction:
// adding never allocates; an event beyond the room is refused.
class EventList : public IEventList
{
public:
    static constexpr int32 kDefaultMaxSize = 2048;

    explicit EventList(int32 maxSize = kDefaultMaxSize);
    virtual ~EventList();

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    int32 getEventCount() override { return m_count; }
    tresult getEvent(int32 index, Event& e) override;
    // kResultFalse when the list is full.
    tresult addEvent(Event& e) override;

    void clear() { m_count = 0; }
    int32 getMaxSize() const { return m_maxSize; }

private:
    std::atomic<uint32> m_refCount{1};
    std::unique_ptr<Event[]> m_events;
    int32 m_maxSize;
    int32 m_count = 0;
};

class ParameterChanges;

// The points of one parameter in a process call, ordered by sample offset, with room for a
// fixed number. Counts its references with the ParameterChanges that holds it.
class ParamValueQueue : public IParamValueQueue
{
public:
    virtual ~ParamValueQueue() = default;

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    ParamID getParameterId() override { return m_id; }
    int32 getPointCount() override { return m_count; }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    // Inserted in sample-offset order; a point at an offset already present replaces its
    // value. kResultFalse when the queue is full.
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    void setParamID(ParamID id) { m_id = id; }
    void clear() { m_count = 0; }

private:
    friend class ParameterChanges;

    ParamValueQueue() = default;

    struct Point
    {
        int32 sampleOffset;
        ParamValue value;
    };

    ParameterChanges* m_owner = nullptr;
    Point* m_points = nullptr;
    int32 m_maxPoints = 0;
    int32 m_count = 0;
    ParamID m_id = kNoParamId;
};

// The parameter changes of one process call: at most maxQueues parameters, each with at
// most maxPointsPerQueue points, all made at construction.
class ParameterChanges : public IParameterChanges
{
public:
    static constexpr int32 kDefaultMaxPoints = 64;

    explicit ParameterChanges(int32 maxQueues, int32 maxPointsPerQueue = kDefaultMaxPoints);
    virtual ~ParameterChanges();

    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    int32 getParameterCount() override { return m_used; }
    // Null for an index out of range.
    IParamValueQueue* getParameterData(int32 index) override;
    // The queue of the id, made on first use; the same queue and index for the same id
    // until cleared. Null (index -1) when every queue is in use.
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

    // Empties every queue in use.
    void clear();
    int32 getMaxParameters() const { return m_maxQueues; }

private:
    std::atomic<uint32> m_refCount{1};
    std::unique_ptr<ParamValueQueue[]> m_queues;
    std::unique_ptr<ParamValueQueue::Point[]> m_points;
    int32 m_maxQueues;
    int32 m_used = 0;
};

} // namespace Steinberg::Vst
