#pragma once

#include "Vantry/Audio/DSP/CEmptyStream.h"
#include "Vantry/Containers/IVector.h"

namespace Vantry::Audio::DSP {

// count silent streams of one length, all of them one embedded CEmptyStream: stands in for
// missing inputs and for silence in mixes.
class CEmptyStreams : public virtual Containers::IVector<IAudioStream>
{
public:
    explicit CEmptyStreams(int count = 0, int length = 0)
        : m_Count(count > 0 ? count : 0)
        , m_Stream(length)
    {
    }

    int GetCount() const override { return m_Count; }
    ~CEmptyStreams() override = default;
    const IAudioStream& GetAt(int) const override { return m_Stream; }
    IAudioStream& GetAt(int) override { return m_Stream; }

    void SetCount(int count) { m_Count = count > 0 ? count : 0; }
    void SetLength(int length) { m_Stream.SetLength(length); }

private:
    int m_Count;
    CEmptyStream m_Stream;
};

} // namespace Vantry::Audio::DSP
