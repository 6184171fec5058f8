/*
 * Implements a sample buffer whose zeroing can be put off until somebody reads it. SetSilent marks
 * the clear, and either GetData carries it out before handing out the pointer, so stale samples
 * are not seen through it.
 */
#include "Vantry/Audio/DSP/CDynamicAudioStream.h"

#include <cstddef>
#include <cstring>

namespace Vantry::Audio::DSP {

CDynamicAudioStream::CDynamicAudioStream(const CDynamicAudioStream& other)
    : IAudioStream()
{
    *this = other;
}

CDynamicAudioStream& CDynamicAudioStream::operator=(const CDynamicAudioStream& other)
{
    // Needed because emptying the buffer below would destroy the source's own samples.
    if (this == &other)
        return *this;
    const int length = other.m_Buffer.GetCount();
    // The old contents are not kept: empty the count before resizing.
    m_Buffer.SetSize(0, false);
    m_Buffer.SetSize(length, true);
    if (length > 0)
        std::memcpy(m_Buffer.GetData(), other.m_Buffer.GetData(), static_cast<std::size_t>(length) * sizeof(float));
    m_Silent = other.m_Silent;
    // The samples were copied raw, without GetData, so a clear still owed by the source is owed by
    // the copy too.
    m_ClearPending = other.m_ClearPending;
    return *this;
}

void CDynamicAudioStream::ZeroSamples() const
{
    m_ClearPending = false;
    const int length = m_Buffer.GetCount();
    if (length > 0)
        std::memset(m_Buffer.GetData(), 0, static_cast<std::size_t>(length) * sizeof(float));
}

const float* CDynamicAudioStream::GetData() const
{
    if (m_ClearPending)
        ZeroSamples();
    return m_Buffer.GetData();
}

float* CDynamicAudioStream::GetData()
{
    if (m_ClearPending)
        ZeroSamples();
    // A writable pointer may be used to store sound, so the stream stops counting as silent.
    m_Silent = false;
    return m_Buffer.GetData();
}

void CDynamicAudioStream::SetSilent(bool silent)
{
    if (silent == m_Silent)
        return;
    m_Silent = silent;
    m_ClearPending = true;
    if (!m_DeferredClearing)
        ZeroSamples();
}

void CDynamicAudioStream::SetLength(int length, bool allowShrink)
{
    if (length < 0)
        length = 0;
    // Must run before the resize, while the count still covers only the old samples.
    if (length > m_Buffer.GetCount())
        SetSilent(false);
    m_Buffer.SetSize(length, allowShrink);
}

void CDynamicAudioStream::Clear()
{
    ZeroSamples();
}

} // namespace Vantry::Audio::DSP
