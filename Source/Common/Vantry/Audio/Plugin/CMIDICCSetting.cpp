/*
 * Keeps one param's MIDI setting in independent atomics, reports real changes and converts the
 * setting to and from a stream of named values. The setters go through Change or ChangeRange,
 * which raise the changed event when the value differs. DeSerialize stores to the fields directly
 * and compares a snapshot from before with one from after, so a read raises the event at most
 * once. It also goes on after a failed value, so a false result can still come with changed
 * fields.
 */
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"

#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Vantry::Audio::Plugin {

using Serialization::IReadDataStream;
using Serialization::IWriteDataStream;

namespace {

// Relaxed order makes each field whole by itself but promises nothing between fields, so no reader
// may conclude from one new value that another has arrived.
constexpr auto kSettingRelaxed = std::memory_order_relaxed;

// Stored names of the message types 0 to 2.
constexpr const char* kTypeNames[] = {"CC", "NoteOnOff", "Note"};
// Must equal the length of kTypeNames, as both lookups below rely on it for their bounds.
constexpr int kTypeCount = 3;

// Null for a type outside 0 to 2, which makes Serialize leave the type out and return false.
const char* GetTypeStoredName(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : nullptr;
}

// The match is exact, case included. Without one, type is left untouched.
bool FindTypeByStoredName(const char* name, int32_t& type)
{
    for (int i = 0; i < kTypeCount; ++i)
    {
        if (std::strcmp(name, kTypeNames[i]) == 0)
        {
            type = i;
            return true;
        }
    }
    return false;
}

// A text read from the stream; null when the name was not found.
std::unique_ptr<char[]> ReadText(IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return nullptr;
    // A name found with a null text becomes an empty string, so that a null result means only that
    // the name was not found.
    return std::unique_ptr<char[]>(text != nullptr ? text : new char[1]{});
}

template <class T>
void Store(std::atomic<T>& field, T value)
{
    field.store(value, kSettingRelaxed);
}

template <class T>
T Load(const std::atomic<T>& field)
{
    return field.load(kSettingRelaxed);
}

} // namespace

// The values compared to decide whether a read changed the setting.
struct CMIDICCSetting::SValues
{
    int32_t channel;
    int32_t number;
    bool midiEnabled;
    bool automationEnabled;
    double min;
    double max;
    int32_t curve;
    int32_t type;

    bool operator==(const SValues&) const = default;
};

CMIDICCSetting::CMIDICCSetting(bool automationEnabled)
    : m_bAutomationEnabled(automationEnabled)
    , m_bAutomationDefault(automationEnabled)
    , m_nCurve(Math::kDefaultParamValueCurve)
{
}

CMIDICCSetting::CMIDICCSetting(const IMIDICCSetting& other)
    : m_nChannel(other.GetChannel())
    , m_nNumber(other.GetNumber())
    , m_bMIDIEnabled(other.IsMIDIEnabled())
    , m_bAutomationEnabled(other.IsAutomationEnabled())
    , m_bAutomationDefault(false)
    , m_Min(other.GetMin())
    , m_Max(other.GetMax())
    , m_nCurve(other.GetCurve())
    , m_nType(other.GetType())
{
}

// The atomics cannot be copied as members, so the object starts from plain values and CopyFrom
// fills in every one.
CMIDICCSetting::CMIDICCSetting(const CMIDICCSetting& other)
    : IMIDICCSetting()
    , ISerializable()
    , m_bAutomationEnabled(false)
    , m_bAutomationDefault(false)
    , m_nCurve(Math::kDefaultParamValueCurve)
{
    CopyFrom(other);
}

CMIDICCSetting& CMIDICCSetting::operator=(const CMIDICCSetting& other)
{
    // Assigning a setting to itself only stores each value back.
    CopyFrom(other);
    return *this;
}

CMIDICCSetting::~CMIDICCSetting() = default;

void CMIDICCSetting::CopyFrom(const CMIDICCSetting& other)
{
    Store(m_nChannel, Load(other.m_nChannel));
    Store(m_nNumber, Load(other.m_nNumber));
    Store(m_bMIDIEnabled, Load(other.m_bMIDIEnabled));
    Store(m_bAutomationEnabled, Load(other.m_bAutomationEnabled));
    Store(m_bAutomationDefault, Load(other.m_bAutomationDefault));
    Store(m_nCurve, Load(other.m_nCurve));
    Store(m_nType, Load(other.m_nType));
    Store(m_Min, Load(other.m_Min));
    Store(m_Max, Load(other.m_Max));
}

template <class T>
void CMIDICCSetting::Change(std::atomic<T>& field, T value)
{
    // The old value comes back in the same step as the store, so when two threads set the same new
    // value only one of them raises the event.
    if (field.exchange(value, kSettingRelaxed) != value)
        m_ChangedEvent.Notify();
}

void CMIDICCSetting::ChangeRange(std::atomic<double>& field, double value)
{
    // Not-a-number makes both comparisons false and so returns here without being stored. The load
    // and the store are separate steps, unlike in Change, so this relies on one writer at a time.
    const double current = Load(field);
    if (!(value < current || value > current))
        return;
    Store(field, value);
    m_ChangedEvent.Notify();
}

bool CMIDICCSetting::GetAutomationDefault() const
{
    return Load(m_bAutomationDefault);
}

void CMIDICCSetting::SetMIDIEnabled(bool enabled)
{
    Change(m_bMIDIEnabled, enabled);
}

bool CMIDICCSetting::IsMIDIEnabled() const
{
    return Load(m_bMIDIEnabled);
}

int CMIDICCSetting::GetType() const
{
    return Load(m_nType);
}

void CMIDICCSetting::SetType(int type)
{
    Change(m_nType, type);
}

int CMIDICCSetting::GetChannel() const
{
    return Load(m_nChannel);
}

void CMIDICCSetting::SetChannel(int channel)
{
    Change(m_nChannel, channel);
}

int CMIDICCSetting::GetNumber() const
{
    return Load(m_nNumber);
}

void CMIDICCSetting::SetNumber(int number)
{
    Change(m_nNumber, number);
}

void CMIDICCSetting::SetAutomationEnabled(bool enabled)
{
    Change(m_bAutomationEnabled, enabled);
}

bool CMIDICCSetting::IsAutomationEnabled() const
{
    return Load(m_bAutomationEnabled);
}

int CMIDICCSetting::GetCurve() const
{
    return Load(m_nCurve);
}

void CMIDICCSetting::SetCurve(int curve)
{
    Change(m_nCurve, curve);
}

double CMIDICCSetting::GetMin() const
{
    return Load(m_Min);
}

void CMIDICCSetting::SetMin(double min)
{
    ChangeRange(m_Min, min);
}

double CMIDICCSetting::GetMax() const
{
    return Load(m_Max);
}

void CMIDICCSetting::SetMax(double max)
{
    ChangeRange(m_Max, max);
}

Core::IEventProvider& CMIDICCSetting::GetChangedEvent() const
{
    return m_ChangedEvent;
}

CMIDICCSetting::SValues CMIDICCSetting::GetValues() const
{
    return {Load(m_nChannel), Load(m_nNumber), Load(m_bMIDIEnabled), Load(m_bAutomationEnabled),
            Load(m_Min),      Load(m_Max),     Load(m_nCurve),       Load(m_nType)};
}

bool CMIDICCSetting::Serialize(IWriteDataStream& stream) const
{
    const SValues values = GetValues();
    const int32_t version = kVersion;
    bool result = stream.WriteInt32("channel", values.channel);
    // The write stands left of the && so that it is carried out even after an earlier failure; the
    // other way round, one failure would skip all later values.
    result = stream.WriteInt32("version", version) && result;
    result = stream.WriteInt32("number", values.number) && result;
    result = stream.WriteBool("midiEnabled", values.midiEnabled) && result;
    result = stream.WriteBool("automationEnabled", values.automationEnabled) && result;
    const char* curveName = Math::GetParamValueCurveStoredName(values.curve);
    // The null check comes first here, so a curve without a stored name writes nothing and makes
    // the result false, while the values after it are still written.
    result = curveName != nullptr && stream.WriteString("curve", curveName) && result;
    result = stream.WriteFloat64("min", values.min) && result;
    result = stream.WriteFloat64("max", values.max) && result;
    const char* typeName = GetTypeStoredName(values.type);
    result = typeName != nullptr && stream.WriteString("type", typeName) && result;
    return result;
}

bool CMIDICCSetting::DeSerialize(IReadDataStream& stream)
{
    const SValues before = GetValues();
    const bool incremental = stream.IsIncremental();
    bool result = true;
    // A value not found fails a complete stream; on an incremental one it means unchanged.
    auto found = [&](bool read) {
        if (!read && !incremental)
            result = false;
        return read;
    };
    auto readInt = [&](const char* name, std::atomic<int32_t>& field) {
        int32_t value = 0;
        if (found(stream.ReadInt32(name, value)))
            Store(field, value);
    };
    auto readBool = [&](const char* name, std::atomic<bool>& field) {
        bool value = false;
        if (found(stream.ReadBool(name, value)))
            Store(field, value);
    };
    auto readFinite = [&](const char* name, std::atomic<double>& field) {
        double value = 0.0;
        if (!found(stream.ReadFloat64(name, value)))
            return;
        // A value that was found but is not finite fails an incremental stream too, where a
        // missing one would not.
        if (std::isfinite(value))
            Store(field, value);
        else
            result = false;
    };

    int32_t version = 0;
    // Read before the flags and the type, because it selects which names are looked for. When a
    // complete stream lacks it, version stays 0: the oldest form is read and the result is false.
    found(stream.ReadInt32("version", version));
    readInt("channel", m_nChannel);
    readInt("number", m_nNumber);

    // Before "version" 3 one flag stood for MIDI control and automation was always on.
    if (version <= 2 && !incremental)
    {
        readBool("enabled", m_bMIDIEnabled);
        // The older flag says nothing about automation, so the object's own default is used: true
        // for a CInputMIDICCSetting made without arguments, whatever the flag was before the read.
        Store(m_bAutomationEnabled, Load(m_bAutomationDefault));
    }
    else
    {
        readBool("midiEnabled", m_bMIDIEnabled);
        readBool("automationEnabled", m_bAutomationEnabled);
    }

    if (const auto curveName = ReadText(stream, "curve"))
    {
        Math::EParamValueCurve curve = Math::kDefaultParamValueCurve;
        if (!Math::FindParamValueCurveByStoredName(curveName.get(), curve))
            result = false;
        // Stored even when the name was not recognised, unlike the type below, which keeps its old
        // value in that case.
        Store(m_nCurve, static_cast<int32_t>(curve));
    }
    else if (!incremental)
    {
        // The curve is the one field that a complete stream resets when its value is missing.
        Store(m_nCurve, static_cast<int32_t>(Math::kDefaultParamValueCurve));
        result = false;
    }

    readFinite("min", m_Min);
    readFinite("max", m_Max);

    // "version" 1 had no type.
    if (version > 1 || incremental)
    {
        // A complete "version" 1 stream never gets here, so the type stays as it was and that is
        // no failure.
        if (const auto typeName = ReadText(stream, "type"))
        {
            int32_t type = 0;
            if (FindTypeByStoredName(typeName.get(), type))
                Store(m_nType, type);
            else
                result = false;
        }
        else if (!incremental)
        {
            result = false;
        }
    }

    // Reading back the values already held raises nothing. The event comes after the last store,
    // so listeners see the setting as the read left it.
    if (!(GetValues() == before))
        m_ChangedEvent.Notify();
    return result;
}

} // namespace Vantry::Audio::Plugin
