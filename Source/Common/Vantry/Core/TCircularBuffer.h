#pragma once

#include <bit>

namespace Vantry::Core {

// A ring of samples whose size is a power of two, so that an index wraps with the mask. The
// buffer keeps the write position (the index of the newest sample) for its user; SetSize
// changes neither it nor the samples' meaning: both are left to the caller.
template <class T>
class TCircularBuffer
{
public:
    // The largest size SetSize gives.
    static constexpr int kMaxSize = 1 << 30;

    // One sample (mask 0, write position 0).
    TCircularBuffer()
        : m_pSamples(new T[1]())
    {
    }
    TCircularBuffer(const TCircularBuffer&) = delete;
    TCircularBuffer& operator=(const TCircularBuffer&) = delete;

    virtual int GetSize() const { return m_Size; }

    virtual ~TCircularBuffer() { delete[] m_pSamples; }

    // Rounds the size (RoundSize); a different size frees the samples and takes a new,
    // uninitialised array.
    virtual void SetSize(int size)
    {
        const int rounded = RoundSize(size);
        if (rounded == m_Size)
            return;
        T* pSamples = new T[static_cast<unsigned>(rounded)];
        delete[] m_pSamples;
        m_pSamples = pSamples;
        m_Size = rounded;
        m_Mask = rounded - 1;
    }

    // A power of two of at least 2 stays; any other value becomes 2 to the power of its bit
    // length (0 gives 1, 1 gives 2, 3 gives 4). Negative values count as 0; the result is at
    // most kMaxSize.
    static constexpr int RoundSize(int size)
    {
        if (size <= 0)
            return 1;
        if (size >= kMaxSize)
            return kMaxSize;
        const unsigned value = static_cast<unsigned>(size);
        if (value >= 2 && std::has_single_bit(value))
            return size;
        return 1 << std::bit_width(value);
    }

    int GetMask() const { return m_Mask; }
    int GetWritePosition() const { return m_WritePosition; }
    void SetWritePosition(int position) { m_WritePosition = position & m_Mask; }
    T* GetData() { return m_pSamples; }
    const T* GetData() const { return m_pSamples; }

    // Every sample becomes T () and the write position 0.
    void Clear()
    {
        for (int i = 0; i < m_Size; ++i)
            m_pSamples[i] = T();
        m_WritePosition = 0;
    }

private:
    T* m_pSamples;
    int m_Mask = 0;
    int m_WritePosition = 0;
    int m_Size = 1;
};

} // namespace Vantry::Core
