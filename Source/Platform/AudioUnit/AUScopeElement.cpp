/*
 * Holds the state of a unit's scopes: parameter values, names, stream formats and the audio
 * buffers of each bus. An AUScope owns its elements and has the unit create them; input and output
 * elements add a buffer list to the plain parameter store. The list is a set of descriptors that
 * may point to the element's own memory or to someone else's, and mListValid says whether it may
 * be used. Rendering first needs AllocateBuffer, then PrepareBuffer for each block or
 * SetBufferList to borrow buffers.
 */
#include "AUBase.h"

#include <cstdlib>
#include <cstring>

// AUElement

AUElement::AUElement(AUBase* audioUnit) : mAudioUnit(audioUnit)
{
}

AUElement::~AUElement()
{
    if (mName)
        CFRelease(mName);
}

// Switches from the map to a flat array with ids 0 to count - 1, dropping earlier values. A count
// of 0 still allocates one slot, so mIndexed stays non-null and the element remains in indexed
// mode, refusing every id.
void AUElement::UseIndexedParameters(UInt32 numberOfParameters)
{
    mIndexed = std::make_unique<std::atomic<AudioUnitParameterValue>[]>(numberOfParameters ? numberOfParameters : 1);
    for (UInt32 i = 0; i < numberOfParameters; ++i)
        mIndexed[i].store(0.0f, std::memory_order_relaxed);
    mIndexedCount = numberOfParameters;
    mParameters.clear();
}

UInt32 AUElement::GetNumberOfParameters() const
{
    return mIndexed ? mIndexedCount : static_cast<UInt32>(mParameters.size());
}

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const
{
    if (mIndexed)
    {
        if (id >= mIndexedCount)
            return kAudioUnitErr_InvalidParameter;
        value = mIndexed[id].load(std::memory_order_relaxed);
        return noErr;
    }
    const auto it = mParameters.find(id);
    if (it == mParameters.end())
        return kAudioUnitErr_InvalidParameter;
    value = it->second.load(std::memory_order_relaxed);
    return noErr;
}

OSStatus AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (mIndexed)
    {
        if (id >= mIndexedCount)
            return kAudioUnitErr_InvalidParameter;
        mIndexed[id].store(value, std::memory_order_relaxed);
        return noErr;
    }
    const auto it = mParameters.find(id);
    if (it != mParameters.end())
        it->second.store(value, std::memory_order_relaxed);
    else
        mParameters.try_emplace(id, value);
    return noErr;
}

bool AUElement::HasParameter(AudioUnitParameterID id) const
{
    return mIndexed ? id < mIndexedCount : mParameters.count(id) != 0;
}

// With null ids it just counts, so a caller can size its array and call again. The array needs
// room for the whole list.
UInt32 AUElement::GetParameterList(AudioUnitParameterID* ids) const
{
    if (mIndexed)
    {
        if (ids)
            for (UInt32 i = 0; i < mIndexedCount; ++i)
                ids[i] = i;
        return mIndexedCount;
    }
    UInt32 n = 0;
    for (const auto& entry : mParameters)
    {
        if (ids)
            ids[n] = entry.first;
        ++n;
    }
    return n;
}

void AUElement::SetName(CFStringRef name)
{
    // Retaining before releasing keeps the string alive when the same name is set again. Null
    // clears the name.
    if (name)
        CFRetain(name);
    if (mName)
        CFRelease(mName);
    mName = name;
}

// AUIOElement

AUIOElement::AUIOElement(AUBase* audioUnit)
    : AUElement(audioUnit), mStreamFormat(AUBase::CanonicalFormat(AUBase::kDefaultSampleRate, 2))
{
    MakeList();
}

AUIOElement::~AUIOElement()
{
    DeallocateBuffer();
    std::free(mList);
}

// The list only grows: going from 2 buffers to 6 replaces it, going back to 2 keeps it. The new
// list is allocated before the old one is freed, so a failed allocation leaves the element as it
// was.
void AUIOElement::MakeList()
{
    const UInt32 needed = NumberBuffers();
    if (mList && mListCapacity >= needed)
        return;
    auto* list = static_cast<AudioBufferList*>(std::calloc(1, AudioBufferListSize(needed)));
    if (!list)
        throw std::bad_alloc();
    std::free(mList);
    mList = list;
    mListCapacity = needed;
    mListValid = false;
}

// Existing buffers were sized for the old channel count, so they are made again for the same
// number of frames. Their contents are lost, and pointers into them become invalid.
OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& format)
{
    const bool allocated = BuffersAllocated();
    const UInt32 frames = mAllocatedFrames;
    mStreamFormat = format;
    MakeList();
    if (allocated)
        AllocateBuffer(frames);
    return noErr;
}

UInt32 AUIOElement::GetChannelLayoutTags(AudioChannelLayoutTag*)
{
    return 0;
}

UInt32 AUIOElement::GetAudioChannelLayout(AudioChannelLayout*, Boolean& writable)
{
    writable = false;
    return 0;
}

OSStatus AUIOElement::SetAudioChannelLayout(const AudioChannelLayout&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUIOElement::RemoveAudioChannelLayout()
{
    return noErr;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames)
{
    DeallocateBuffer();
    MakeList();
    // One zeroed block serves all channels: 512 frames of stereo take 1024 floats. The minimum of
    // one avoids a zero-size calloc, whose null result would look like a failure; mAllocatedFrames
    // still records 0 then.
    const std::size_t samples = static_cast<std::size_t>(maxFrames ? maxFrames : 1) * NumberChannels();
    mBufferMemory = static_cast<float*>(std::calloc(samples ? samples : 1, sizeof(float)));
    if (!mBufferMemory)
        throw std::bad_alloc();
    mAllocatedFrames = maxFrames;
}

void AUIOElement::DeallocateBuffer()
{
    std::free(mBufferMemory);
    mBufferMemory = nullptr;
    mAllocatedFrames = 0;
    // The list may still point into the freed block, so it must not count as valid.
    mListValid = false;
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames)
{
    if (!mBufferMemory || frames > mAllocatedFrames)
        throw CAXException("AUIOElement::PrepareBuffer", kAudioUnitErr_InvalidPropertyValue);
    const UInt32 channels = NumberChannels();
    if (IsInterleaved())
    {
        mList->mNumberBuffers = 1;
        mList->mBuffers[0] = {channels, frames * channels * static_cast<UInt32>(sizeof(float)), mBufferMemory};
    }
    else
    {
        mList->mNumberBuffers = channels;
        for (UInt32 c = 0; c < channels; ++c)
            mList->mBuffers[c] = {1, frames * static_cast<UInt32>(sizeof(float)),
                                  mBufferMemory + static_cast<std::size_t>(c) * mAllocatedFrames};
    }
    mListValid = true;
    return *mList;
}

// Copies descriptors, not samples, so the memory behind the given list must outlive this one's
// use. The list is not enlarged here; more buffers than its capacity throw.
AudioBufferList& AUIOElement::SetBufferList(const AudioBufferList& list)
{
    if (list.mNumberBuffers > mListCapacity)
        throw CAXException("AUIOElement::SetBufferList", -1);
    mList->mNumberBuffers = list.mNumberBuffers;
    std::memcpy(mList->mBuffers, list.mBuffers, list.mNumberBuffers * sizeof(AudioBuffer));
    mListValid = true;
    return *mList;
}

AudioBufferList& AUIOElement::GetBufferList()
{
    return *mList;
}

// AUInputElement

AUInputElement::AUInputElement(AUBase* audioUnit) : AUIOElement(audioUnit)
{
}

// A connection and a callback exclude each other, and the latest call decides. A null source unit
// here, or a null proc in SetInputCallback, leaves the input without a source.
void AUInputElement::SetConnection(const AudioUnitConnection& connection)
{
    mConnection = connection;
    mInputType = connection.sourceAudioUnit ? kFromConnection : kNoInput;
    if (mInputType == kFromConnection)
        mInputProc = nullptr;
}

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon)
{
    mInputProc = proc;
    mInputRefCon = refCon;
    mInputType = proc ? kFromCallback : kNoInput;
    if (proc)
        mConnection = {};
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                                   AudioUnitElement element, UInt32 frames)
{
    if (mInputType == kNoInput)
        return kAudioUnitErr_NoConnection;
    // The source is offered this element's own memory to fill, though it may replace the data
    // pointers in the list.
    AudioBufferList& list = PrepareBuffer(frames);
    const OSStatus status =
        mInputType == kFromConnection
            ? AudioUnitRender(mConnection.sourceAudioUnit, &ioActionFlags, &timeStamp, mConnection.sourceOutputNumber,
                              frames, &list)
            : mInputProc(mInputRefCon, &ioActionFlags, &timeStamp, element, frames, &list);
    if (status != noErr)
    {
        // A failed pull must not leave a list that still looks valid.
        InvalidateBufferList();
        return status;
    }
    // The source may hand back buffers of its own; they must still fit the format.
    bool fits = list.mNumberBuffers == NumberBuffers();
    const UInt32 channelsPerBuffer = IsInterleaved() ? NumberChannels() : 1;
    // For 512 frames, interleaved stereo needs one buffer of 4096 bytes, separate channels 2048
    // each. A null data pointer or a short buffer stops the loop, since later processing relies on
    // these sizes.
    for (UInt32 b = 0; fits && b < list.mNumberBuffers; ++b)
        fits = list.mBuffers[b].mData && list.mBuffers[b].mNumberChannels == channelsPerBuffer &&
               list.mBuffers[b].mDataByteSize >= frames * channelsPerBuffer * sizeof(float);
    if (!fits)
    {
        InvalidateBufferList();
        return paramErr;
    }
    return noErr;
}

// AUOutputElement

AUOutputElement::AUOutputElement(AUBase* audioUnit) : AUIOElement(audioUnit)
{
}

// AUScope

void AUScope::Initialize(AUBase* creator, AudioUnitScope scope, UInt32 numElements)
{
    // Creator and scope must be set first, because SetNumberOfElements uses both to create
    // elements.
    mCreator = creator;
    mScope = scope;
    SetNumberOfElements(numElements);
}

AUElement* AUScope::GetElement(UInt32 index) const
{
    return index < mElements.size() ? mElements[index].get() : nullptr;
}

AUIOElement* AUScope::GetIOElement(UInt32 index) const
{
    // Gives null both for an index out of range and for an element without audio buffers.
    return dynamic_cast<AUIOElement*>(GetElement(index));
}

void AUScope::SetNumberOfElements(UInt32 numElements)
{
    // Shrinking destroys the elements at the end, so pointers to them die; the remaining ones keep
    // their state.
    if (numElements < mElements.size())
    {
        mElements.resize(numElements);
        return;
    }
    mElements.reserve(numElements);
    // The current size is the next index: growing from 1 to 3 creates elements 1 and 2.
    while (mElements.size() < numElements)
        mElements.emplace_back(mCreator->CreateElement(mScope, static_cast<AudioUnitElement>(mElements.size())));
}
