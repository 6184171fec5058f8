#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"

namespace Vantry::Audio::DSP {

// Stream owning a resizable buffer (stride 1, step growth). Changing the silent flag either
// way clears the samples, at once or, with deferred clearing, at the next GetData.
class CDynamicAudioStream : public virtual IAudioStream
{
public:
    CDynamicAudioStream() = default;
    // Copies length, samples, silent flag and pending clear; deferred clearing stays off.
    CDynamicAudioStream(const CDynamicAudioStream& other);
    // Same; the capacity follows SetLength with shrinking allowed, deferred clearing is kept.
    CDynamicAudioStream& operator=(const CDynamicAudioStream& other);
    ~CDynamicAudioStream() override = default;

    const float* GetData() const override;
    float* GetData() override;
    int GetLength() const override { return m_Buffer.GetCount(); }
    int GetStride() const override { return 1; }
    bool IsSilent() const override { return m_Silent; }
    void SetSilent(bool silent) override;

    // Growing first clears the silent flag. The kept samples survive a reallocation; samples
    // beyond them are left to the caller.
    void SetLength(int length, bool allowShrink);
    // Zeroes the samples and drops a pending clear; the silent flag stays.
    void Clear();
    int GetCapacity() const { return m_Buffer.GetCapacity(); }
    void SetDeferredClearing(bool deferred) { m_DeferredClearing = deferred; }
    bool IsDeferredClearing() const { return m_DeferredClearing; }
    bool IsClearPending() const { return m_ClearPending; }

private:
    void ZeroSamples() const;

    bool m_DeferredClearing = false;
    mutable Core::TDynamicVector<float, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_Buffer;
    bool m_Silent = false;
    mutable bool m_ClearPending = false;
};

} // namespace Vantry::Audio::DSP
