/*
 * Stands in for an object that the host connects to, so a test can look afterwards at what
 * arrived. A caller asks QueryHostConnection for an interface by id and calls it, and the
 * overrides store their argument or count the call in public members that the test reads or
 * presets.
 */
#pragma once

// The host connections a test custom property value offers: it records the sample rate, the
// audio set-up and the object factories that reach it.

#include "Vantry/Audio/Plugin/HostConnections.h"

#include <cstring>
#include <functional>

namespace HostConnectionsTestSupport {

using namespace Vantry::Audio::Plugin;

class CHostConnectionsRecorder : public virtual ISampleRate, public virtual IAudioInit, public virtual IPreferencesConnect
{
public:
    // The connection of the id, or null.
    void* QueryHostConnection(const char* pId)
    {
        // Each pointer is cast to the interface of its id before it turns into void*, because the
        // bases may lie at different addresses and the caller casts back to exactly that
        // interface.
        if (std::strcmp(pId, kMetadataConnectId) == 0)
            return static_cast<IMetadataConnect*>(&metadata);
        if (std::strcmp(pId, kPreferencesConnectId) == 0)
            return static_cast<IPreferencesConnect*>(this);
        if (std::strcmp(pId, kSampleRateId) == 0)
            return static_cast<ISampleRate*>(this);
        if (std::strcmp(pId, kAudioInitId) == 0)
            return static_cast<IAudioInit*>(this);
        return nullptr;
    }

    void SetSampleRate(double value) override
    {
        // The stored rate is also what GetSampleRate reports, so a test can preset it to play a
        // target that already runs at some rate.
        rate = value;
        ++rateSets;
    }
    double GetSampleRate() const override { return rate; }
    void SetAudioInit(const SAudioInitRecord& value) override
    {
        record = value;
        ++inits;
    }
    void Connect(const Vantry::Runtime::INamedObjectsFactory* pObjects) override
    {
        ++connects;
        // The factory is dereferenced here, so it must not be null once a callback is set.
        if (onConnect)
            onConnect(*pObjects);
    }
    void Disconnect() override { ++disconnects; }

    // A separate object, because Connect and Disconnect have the same signatures in
    // IPreferencesConnect; in one class a single override would serve both interfaces and the
    // calls could not be told apart.
    struct SMetadata : IMetadataConnect
    {
        void Connect(const Vantry::Runtime::INamedObjectsFactory* pFactory) override { pMetadata = pFactory; }
        void Disconnect() override { pMetadata = nullptr; }
        const Vantry::Runtime::INamedObjectsFactory* pMetadata = nullptr;
    };

    double rate = 0.0;
    int rateSets = 0;
    int inits = 0;
    int connects = 0;
    int disconnects = 0;
    SAudioInitRecord record;
    std::function<void(const Vantry::Runtime::INamedObjectsFactory&)> onConnect;
    SMetadata metadata;
};

} // namespace HostConnectionsTestSupport
