/*
 * Keeps one bus's channel layout on behalf of the layout elements, which pass in the bus's current
 * channel count. A query replaces a missing or mismatched layout by a default one for that count,
 * while a set takes a layout only if its tag has that count.
 */
#include "VantryExt/AUPlugin/CAUPlugElements.h"

#include <cstring>

namespace VantryExt::AUPlugin {

UInt32 CAUPlugLayout::GetChannelLayoutTags(AudioChannelLayoutTag* tags) const
{
    const int count = m_pTags != nullptr ? m_pTags->GetCount() : 0;
    if (tags != nullptr)
        for (int i = 0; i < count; ++i)
            tags[i] = (*m_pTags)[i];
    return static_cast<UInt32>(count);
}

UInt32 CAUPlugLayout::GetAudioChannelLayout(UInt32 channels, AudioChannelLayout* layout, Boolean& writable)
{
    // After a change from 2 to 6 channels the old layout goes here.
    if (m_Layout.IsValid() && m_Layout.NumberChannels() != channels)
        m_Layout.Clear();
    if (!m_Layout.IsValid())
        m_Layout = CAAudioChannelLayout(channels);
    if (layout != nullptr && m_Layout.IsValid())
        std::memcpy(layout, m_Layout.Layout(), m_Layout.Size());
    writable = true;
    return m_Layout.Size();
}

OSStatus CAUPlugLayout::SetAudioChannelLayout(UInt32 channels, const AudioChannelLayout& layout)
{
    if (AudioChannelLayoutTag_GetNumberOfChannels(layout.mChannelLayoutTag) != channels)
        return kAudioUnitErr_InvalidPropertyValue;
    m_Layout = &layout;
    return noErr;
}

OSStatus CAUPlugLayout::RemoveAudioChannelLayout()
{
    m_Layout.Clear();
    return noErr;
}

} // namespace VantryExt::AUPlugin
