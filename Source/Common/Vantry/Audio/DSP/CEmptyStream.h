/*
 * Provides a constant signal of any nominal length without a buffer: with stride 0, sample k is
 * read at offset k times 0, which is the same float each time.
 */
#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"

namespace Vantry::Audio::DSP {

// One value standing for every sample (stride 0); silent while the value is 0 (or NaN).
class CEmptyStream : public virtual IAudioStream
{
public:
    explicit CEmptyStream(int length = 0)
        : m_Length(length)
    {
    }

    const float* GetData() const override { return &m_Value; }
    float* GetData() override { return &m_Value; }
    int GetLength() const override { return m_Length; }
    int GetStride() const override { return 0; }
    bool IsSilent() const override { return !(m_Value < 0.0f || m_Value > 0.0f); }
    void SetSilent(bool silent) override
    {
        // Passing false changes nothing, so a stream whose value is 0 goes on reporting silence
        // until SetValue or a write through GetData.
        if (silent)
            m_Value = 0.0f;
    }
    ~CEmptyStream() override = default;

    void SetLength(int length) { m_Length = length; }
    float GetValue() const { return m_Value; }
    void SetValue(float value) { m_Value = value; }

private:
    float m_Value = 0.0f;
    int m_Length;
};

} // namespace Vantry::Audio::DSP
