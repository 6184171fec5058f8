#pragma once

// Elements and scopes of the audio unit kit: parameters per element, stream formats and
// buffers of the input and output buses, input pulls through a connection or a callback.

#include <AudioUnit/AudioUnit.h>
#include <AudioUnit/CAAudioChannelLayout.h>
#include <AudioUnit/CAXException.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class AUBase;

class AUElement
{
public:
    explicit AUElement(AUBase* audioUnit);
    virtual ~AUElement();

    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase* GetAudioUnit() const { return mAudioUnit; }

    // Parameters: in a map by id, or after UseIndexedParameters in an array indexed 0..n-1.
    // Reads and writes of existing parameters are atomic; new ids of the map are added on
    // the host's thread, not while rendering.
    void UseIndexedParameters(UInt32 numberOfParameters);
    bool HasIndexedParameters() const { return mIndexed != nullptr; }
    UInt32 GetNumberOfParameters() const;
    // kAudioUnitErr_InvalidParameter for an unknown id.
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const;
    // Indexed: kAudioUnitErr_InvalidParameter beyond the count; map: adds the id.
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    bool HasParameter(AudioUnitParameterID id) const;
    // Ids in order; ids may be NULL to count.
    UInt32 GetParameterList(AudioUnitParameterID* ids) const;

    // The element's name (retained); NULL when it has none.
    CFStringRef GetName() const { return mName; }
    void SetName(CFStringRef name);

private:
    AUBase* mAudioUnit;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mIndexed;
    UInt32 mIndexedCount = 0;
    std::map<AudioUnitParameterID, std::atomic<AudioUnitParameterValue>> mParameters;
    CFStringRef mName = nullptr;
};

// An input or output bus: its stream format, its buffers and its channel layout.
class AUIOElement : public AUElement
{
public:
    explicit AUIOElement(AUBase* audioUnit);
    ~AUIOElement() override;

    const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    // Stores the format; reallocates the buffers when they were allocated.
    virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
    UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }
    bool IsInterleaved() const { return !(mStreamFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved); }

    // Channel layouts: by default none are supported (0 tags, size 0, -10879).
    virtual UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags);
    virtual UInt32 GetAudioChannelLayout(AudioChannelLayout* layout, Boolean& writable);
    virtual OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout);
    virtual OSStatus RemoveAudioChannelLayout();

    // Buffers for up to maxFrames frames of the current format (made on the host's thread).
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    bool BuffersAllocated() const { return mBufferMemory != nullptr; }
    // Points the buffer list at the element's own memory for the frames; throws -10851 when
    // the element has no buffers or the frames do not fit.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    // Makes the element's list refer to the given buffers (copied list); throws -1 when the
    // list has more buffers than the element's list holds.
    AudioBufferList& SetBufferList(const AudioBufferList& list);
    AudioBufferList& GetBufferList();
    // False until PrepareBuffer or SetBufferList made the list valid for a render.
    bool BufferListValid() const { return mListValid; }
    void InvalidateBufferList() { mListValid = false; }
    // Whether the element renders into buffers of its own (kAudioUnitProperty_ShouldAllocateBuffer).
    bool WillAllocateBuffer() const { return mWillAllocate; }
    void SetWillAllocateBuffer(bool allocate) { mWillAllocate = allocate; }
    // The number of buffers the current format takes.
    UInt32 NumberBuffers() const { return IsInterleaved() ? 1 : mStreamFormat.mChannelsPerFrame; }

protected:
    AudioStreamBasicDescription mStreamFormat{};

private:
    void MakeList();

    float* mBufferMemory = nullptr;
    UInt32 mAllocatedFrames = 0;
    AudioBufferList* mList = nullptr;
    UInt32 mListCapacity = 0;
    bool mListValid = false;
    bool mWillAllocate = true;
};

class AUInputElement : public AUIOElement
{
public:
    explicit AUInputElement(AUBase* audioUnit);

    void SetConnection(const AudioUnitConnection& connection);
    void SetInputCallback(AURenderCallback proc, void* refCon);
    bool HasInput() const { return mInputType != kNoInput; }
    bool HasConnection() const { return mInputType == kFromConnection; }
    // The host's render callback and its reference; NULL without one.
    AURenderCallback GetInputCallback() const { return mInputType == kFromCallback ? mInputProc : nullptr; }
    void* GetInputCallbackRefCon() const { return mInputRefCon; }
    const AudioUnitConnection& GetConnection() const { return mConnection; }

    // Renders the input into the element's buffers: -10876 without an input; the pulled list
    // must match the element's format (-50).
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, UInt32 frames);

private:
    enum EInputType
    {
        kNoInput,
        kFromConnection,
        kFromCallback
    };
    EInputType mInputType = kNoInput;
    AudioUnitConnection mConnection{};
    AURenderCallback mInputProc = nullptr;
    void* mInputRefCon = nullptr;
};

class AUOutputElement : public AUIOElement
{
public:
    explicit AUOutputElement(AUBase* audioUnit);
};

class AUScope
{
public:
    AUScope() = default;
    AUScope(const AUScope&) = delete;
    AUScope& operator=(const AUScope&) = delete;

    void Initialize(AUBase* creator, AudioUnitScope scope, UInt32 numElements);
    AudioUnitScope GetScope() const { return mScope; }
    UInt32 GetNumberOfElements() const { return static_cast<UInt32>(mElements.size()); }
    // NULL beyond the count.
    AUElement* GetElement(UInt32 index) const;
    AUIOElement* GetIOElement(UInt32 index) const;
    // Makes new elements through the creator's CreateElement or drops the last ones.
    void SetNumberOfElements(UInt32 numElements);

private:
    AUBase* mCreator = nullptr;
    AudioUnitScope mScope = 0;
    std::vector<std::unique_ptr<AUElement>> mElements;
};
