#pragma once

#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CMTEventProvider.h"

#include <atomic>
#include <cstdint>

namespace Vantry::Audio::Plugin {

// The MIDI controller setting of one param, stored as "version" 3. The editor writes the
// fields on the GUI thread while the audio thread reads them, so each field is an atomic of
// its own; a reader may see a min and max pair half updated.
class CMIDICCSetting : public virtual IMIDICCSetting, public virtual Serialization::ISerializable
{
public:
    static constexpr int kVersion = 3;

    // The automation flag is also the automation default: the value that stored forms older
    // than "version" 3, which carry no automation flag, fall back to.
    explicit CMIDICCSetting(bool automationEnabled = false);
    // Every interface value through the getters; the automation default becomes false.
    explicit CMIDICCSetting(const IMIDICCSetting& other);
    // Every field, the automation default included. Copies have their own, empty changed event.
    CMIDICCSetting(const CMIDICCSetting& other);
    // CopyFrom.
    CMIDICCSetting& operator=(const CMIDICCSetting& other);
    ~CMIDICCSetting() override;

    void SetMIDIEnabled(bool enabled) override;
    bool IsMIDIEnabled() const override;
    int GetType() const override;
    void SetType(int type) override;
    int GetChannel() const override;
    void SetChannel(int channel) override;
    int GetNumber() const override;
    void SetNumber(int number) override;
    void SetAutomationEnabled(bool enabled) override;
    bool IsAutomationEnabled() const override;
    int GetCurve() const override;
    void SetCurve(int curve) override;
    double GetMin() const override;
    void SetMin(double min) override;
    double GetMax() const override;
    void SetMax(double max) override;
    Core::IEventProvider& GetChangedEvent() const override;

    // True only when every value was written; a curve or type out of range is left out.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads "version" 3, 2 and 1 forms; raises the changed event once when anything changed.
    // On an incremental stream an absent value means unchanged and is no failure. Values
    // not found, a min or max that is not finite and an unknown type leave their field as it
    // was and make the result false; an unknown curve name gives "Linear" and false.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // Copies every field, the automation default included, field by field; raises nothing.
    void CopyFrom(const CMIDICCSetting& other);
    bool GetAutomationDefault() const;

private:
    struct SValues;
    SValues GetValues() const;
    // Stores and raises the changed event when the value differs.
    template <class T>
    void Change(std::atomic<T>& field, T value);
    // The same for min and max, where a not-a-number value never differs.
    void ChangeRange(std::atomic<double>& field, double value);

    std::atomic<int32_t> m_nChannel{0};
    std::atomic<int32_t> m_nNumber{0};
    std::atomic<bool> m_bMIDIEnabled{false};
    std::atomic<bool> m_bAutomationEnabled;
    std::atomic<bool> m_bAutomationDefault;
    std::atomic<double> m_Min{0.0};
    std::atomic<double> m_Max{0.0};
    std::atomic<int32_t> m_nCurve;
    std::atomic<int32_t> m_nType{0};
    mutable System::CMTEventProvider m_ChangedEvent;
};

// The setting of an input param: host automation is on by default.
class CInputMIDICCSetting : public CMIDICCSetting
{
public:
    CInputMIDICCSetting() : CMIDICCSetting(true) {}
    explicit CInputMIDICCSetting(const IMIDICCSetting& other) : CMIDICCSetting(other) {}
    CInputMIDICCSetting(const CInputMIDICCSetting& other) = default;
    CInputMIDICCSetting& operator=(const CInputMIDICCSetting& other) = default;
    ~CInputMIDICCSetting() override = default;
};

} // namespace Vantry::Audio::Plugin
