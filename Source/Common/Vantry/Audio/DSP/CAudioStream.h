#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"

namespace Vantry::Audio::DSP {

// Stream over memory owned elsewhere (host buffers, queue windows) or by itself (owned: freed
// by array delete). Strides are 0 or positive. With deferred clearing, SetSilent (true) only
// marks a clear as pending; the samples are zeroed by the next GetData.
class CAudioStream : public virtual IAudioStream
{
public:
    CAudioStream() = default;
    CAudioStream(float* data, int length, int offset = 0, int stride = 1, bool owned = false);
    // An owning source with data gives the copy its own array with the samples the source spans.
    CAudioStream(const CAudioStream& other);
    CAudioStream& operator=(const CAudioStream& other);
    ~CAudioStream() override;

    const float* GetData() const override;
    float* GetData() override;
    int GetLength() const override { return m_Length; }
    int GetStride() const override { return m_Stride; }
    bool IsSilent() const override { return m_Silent; }
    void SetSilent(bool silent) override;

    // Points the stream at other memory with all flags cleared; owned data held before is freed.
    void Set(float* data, int length, int offset = 0, int stride = 1, bool owned = false);
    void SetDeferredClearing(bool deferred) { m_DeferredClearing = deferred; }
    bool IsDeferredClearing() const { return m_DeferredClearing; }
    bool IsClearPending() const { return m_ClearPending; }
    bool IsOwned() const { return m_Owned; }
    int GetOffset() const { return m_Offset; }
    // Sample 0 without carrying out a pending clear or touching the flags (null without data).
    float* GetRawData() const { return m_Data ? m_Data + m_Offset : nullptr; }

private:
    void CopyFrom(const CAudioStream& other);
    void Release();
    void ZeroSamples() const;

    float* m_Data = nullptr;
    int m_Offset = 0;
    int m_Length = 0;
    int m_Stride = 1;
    bool m_Owned = false;
    bool m_Silent = false;
    mutable bool m_ClearPending = false;
    bool m_DeferredClearing = false;
};

} // namespace Vantry::Audio::DSP
