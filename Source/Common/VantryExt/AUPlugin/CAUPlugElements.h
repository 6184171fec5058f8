#pragma once

#include "Vantry/Core/Array.h"

#include <AudioUnit/AUScopeElement.h>
#include <AudioUnit/CAAudioChannelLayout.h>

namespace VantryExt::AUPlugin {

using CLayoutTags = Vantry::Core::Array<AudioChannelLayoutTag>;

// The channel-layout operations of a bus that reports the layout tags of the Audio Unit: a
// kept layout (none at first) that follows the bus's channel count.
class CAUPlugLayout
{
public:
    explicit CAUPlugLayout(const CLayoutTags* pTags) : m_pTags(pTags) {}

    UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags) const;
    UInt32 GetAudioChannelLayout(UInt32 channels, AudioChannelLayout* layout, Boolean& writable);
    OSStatus SetAudioChannelLayout(UInt32 channels, const AudioChannelLayout& layout);
    OSStatus RemoveAudioChannelLayout();

private:
    const CLayoutTags* m_pTags;
    CAAudioChannelLayout m_Layout;
};

// A kit bus of kind TBase (an input or output element) with the layout operations above.
template <class TBase>
class TAUPlugLayoutElement : public TBase
{
public:
    TAUPlugLayoutElement(AUBase* audioUnit, const CLayoutTags* pTags) : TBase(audioUnit), m_Layout(pTags) {}

    UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags) override { return m_Layout.GetChannelLayoutTags(tags); }
    UInt32 GetAudioChannelLayout(AudioChannelLayout* layout, Boolean& writable) override
    {
        return m_Layout.GetAudioChannelLayout(this->NumberChannels(), layout, writable);
    }
    OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override
    {
        return m_Layout.SetAudioChannelLayout(this->NumberChannels(), layout);
    }
    OSStatus RemoveAudioChannelLayout() override { return m_Layout.RemoveAudioChannelLayout(); }

private:
    CAUPlugLayout m_Layout;
};

class CAUPlugInputElement : public TAUPlugLayoutElement<AUInputElement>
{
public:
    using TAUPlugLayoutElement::TAUPlugLayoutElement;
};

class CAUPlugOutputElement : public TAUPlugLayoutElement<AUOutputElement>
{
public:
    using TAUPlugLayoutElement::TAUPlugLayoutElement;
};

} // namespace VantryExt::AUPlugin
