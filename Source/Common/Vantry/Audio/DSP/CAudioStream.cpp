/*
 * A strided view of float samples that either borrows its memory or owns an array. Two flags work
 * together: m_Silent says the stream counts as zero, and m_ClearPending says the zeros have yet to
 * be written. SetSilent raises both, GetData settles a pending clear before handing out the
 * pointer, and its writable form also drops m_Silent because the caller may change the samples.
 */
#include "Vantry/Audio/DSP/CAudioStream.h"

#include <cstddef>
#include <cstring>

namespace Vantry::Audio::DSP {

namespace {

// Floats from data to the last sample: offset + (length - 1) × stride + 1, or offset alone
// for an empty stream. A stride of 0 spans one float.
std::size_t SpannedFloats(int offset, int length, int stride)
{
    std::size_t span = offset > 0 ? static_cast<std::size_t>(offset) : 0;
    // Offset 2, length 4 and stride 3 give 2 + 3 × 3 + 1 = 12 floats.
    if (length > 0)
        span += static_cast<std::size_t>(length - 1) * static_cast<std::size_t>(stride > 0 ? stride : 0) + 1;
    return span;
}

} // namespace

CAudioStream::CAudioStream(float* data, int length, int offset, int stride, bool owned)
    : m_Data(data)
    , m_Offset(offset)
    , m_Length(length)
    , m_Stride(stride)
    , m_Owned(owned)
{
}

CAudioStream::CAudioStream(const CAudioStream& other)
    : IAudioStream()
{
    CopyFrom(other);
}

CAudioStream& CAudioStream::operator=(const CAudioStream& other)
{
    // Assigning a stream to itself would free the samples before they could be copied.
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

CAudioStream::~CAudioStream()
{
    Release();
}

// Overwrites m_Data without freeing it, so the stream must own nothing at this point. A borrowing
// source shares its pointer, and that memory must outlive the copy too.
void CAudioStream::CopyFrom(const CAudioStream& other)
{
    m_Data = other.m_Data;
    m_Offset = other.m_Offset;
    m_Length = other.m_Length;
    m_Stride = other.m_Stride;
    m_Owned = other.m_Owned;
    m_Silent = other.m_Silent;
    m_ClearPending = other.m_ClearPending;
    m_DeferredClearing = other.m_DeferredClearing;
    if (other.m_Owned && other.m_Data) {
        const std::size_t span = SpannedFloats(other.m_Offset, other.m_Length, other.m_Stride);
        // At least one float is allocated, so a copy of an empty owning stream still has non-null
        // data.
        m_Data = new float[span > 0 ? span : 1];
        if (span > 0)
            std::memcpy(m_Data, other.m_Data, span * sizeof(float));
    } else {
        m_Owned = false;
    }
}

void CAudioStream::Release()
{
    if (m_Owned)
        delete[] m_Data;
    m_Data = nullptr;
    m_Owned = false;
}

void CAudioStream::Set(float* data, int length, int offset, int stride, bool owned)
{
    // Passing the pointer already held keeps the memory and changes only the window over it.
    if (data != m_Data)
        Release();
    m_Data = data;
    m_Length = length;
    m_Offset = offset;
    m_Stride = stride;
    m_Owned = owned;
    m_Silent = false;
    m_ClearPending = false;
    // Deferred clearing is switched off as well, so SetDeferredClearing has to follow Set.
    m_DeferredClearing = false;
}

void CAudioStream::ZeroSamples() const
{
    m_ClearPending = false;
    float* samples = GetRawData();
    if (!samples || m_Length <= 0)
        return;
    if (m_Stride == 1) {
        std::memset(samples, 0, static_cast<std::size_t>(m_Length) * sizeof(float));
    } else if (m_Stride == 0) {
        *samples = 0.0f;
    } else {
        // Only this stream's own positions are written; in an interleaved buffer the floats
        // between them belong to other channels.
        for (int k = 0; k < m_Length; ++k)
            samples[static_cast<std::ptrdiff_t>(k) * m_Stride] = 0.0f;
    }
}

const float* CAudioStream::GetData() const
{
    if (m_ClearPending)
        ZeroSamples();
    return GetRawData();
}

float* CAudioStream::GetData()
{
    if (m_ClearPending)
        ZeroSamples();
    m_Silent = false;
    return GetRawData();
}

void CAudioStream::SetSilent(bool silent)
{
    // Repeating the current state does nothing, so a pending clear stays pending.
    if (silent == m_Silent)
        return;
    m_Silent = silent;
    m_ClearPending = silent;
    if (silent && !m_DeferredClearing)
        ZeroSamples();
}

} // namespace Vantry::Audio::DSP
