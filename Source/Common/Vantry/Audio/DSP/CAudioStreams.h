#pragma once

#include "Vantry/Audio/DSP/CAudioStream.h"
#include "Vantry/Containers/IVector.h"

namespace Vantry::Audio::DSP {

// Vector view over an array of CAudioStream. When owned, destruction destroys the streams and
// frees the array (made with new[]).
class CAudioStreams : public virtual Containers::IVector<IAudioStream>
{
public:
    CAudioStreams(int count, CAudioStream* streams, bool owned = false)
        : m_Streams(streams)
        , m_Count(streams && count > 0 ? count : 0)
        , m_Owned(owned)
    {
    }
    CAudioStreams(const CAudioStreams&) = delete;
    CAudioStreams& operator=(const CAudioStreams&) = delete;

    int GetCount() const override { return m_Count; }
    ~CAudioStreams() override
    {
        if (m_Owned)
            delete[] m_Streams;
    }
    const IAudioStream& GetAt(int index) const override { return m_Streams[index]; }
    IAudioStream& GetAt(int index) override { return m_Streams[index]; }

    CAudioStream& GetStream(int index) { return m_Streams[index]; }

private:
    CAudioStream* m_Streams;
    int m_Count;
    bool m_Owned;
};

} // namespace Vantry::Audio::DSP
