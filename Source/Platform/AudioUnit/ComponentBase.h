#pragma once

// The base of every audio unit of the kit: the component instance it serves, its
// construction protocol, and the Open and Close of the plug-in interface record.

#include <AudioUnit/AudioUnit.h>
#include <AudioUnit/CAXException.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <pthread.h>

class ComponentBase
{
public:
    enum EInstanceType
    {
        kAudioComponentInstance,
        kComponentMgrInstance
    };

    explicit ComponentBase(AudioComponentInstance inInstance);
    virtual ~ComponentBase();

    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Called after construction, under the open lock; the audio unit kit creates its
    // elements here when the constructor has not.
    virtual void PostConstructor() {}
    // Called before destruction.
    virtual void PreDestructor() {}
    // The component's version: by default its registered version.
    virtual OSStatus Version();

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
    AudioComponentDescription GetComponentDescription() const;
    EInstanceType InstanceType() const { return mInstanceType; }

    // The process-wide recursive lock held while instances are constructed.
    static pthread_mutex_t* InitializationMutex();
    // The kind the next constructed instance gets (read by the constructor).
    static EInstanceType NewInstanceType();
    static void SetNewInstanceType(EInstanceType type);

    // The status for the exception being handled: a CAXException's code, -108 for
    // std::bad_alloc, an int or 16-bit int as it is, else -1. Call it inside a catch.
    static OSStatus CurrentExceptionStatus();

    // Open and Close of the plug-in interface record (AudioComponentPlugInInstance).
    static OSStatus AP_Open(void* self, AudioComponentInstance compInstance);
    static OSStatus AP_Close(void* self);

private:
    AudioComponentInstance mComponentInstance;
    EInstanceType mInstanceType;
};

// Takes the open lock and sets the new-instance kind for a scope; restores both on exit.
class ComponentOpenScope
{
public:
    explicit ComponentOpenScope(ComponentBase::EInstanceType type);
    ~ComponentOpenScope();
    ComponentOpenScope(const ComponentOpenScope&) = delete;
    ComponentOpenScope& operator=(const ComponentOpenScope&) = delete;

private:
    ComponentBase::EInstanceType mPrevious;
};

// The record a factory allocates: the plug-in interface, the kit's instance header and
// the storage of one instance, all in one malloc'd block.
struct AudioComponentPlugInInstance
{
    AudioComponentPlugInInterface mPlugInInterface;
    // Constructs the instance in the storage and returns it; it must sit at the start of
    // the storage.
    ComponentBase* (*mConstruct)(void* memory, AudioComponentInstance ci);
    void (*mDestruct)(void* memory);
    void* mPad[2];
    alignas(std::max_align_t) unsigned char mInstanceStorage[16];
};

static_assert(offsetof(AudioComponentPlugInInstance, mInstanceStorage) == 64);

// The three selector lookups of the kit: effects, MIDI-driven units ('aumf', 'aumi') and
// music devices ('aumu').
struct AUBaseLookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};
struct AUMIDILookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};
struct AUMusicLookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};

// The factory of a component of class T, which derives from ComponentBase first: the
// lookup is chosen by the component type.
template <class T>
struct AUComponentFactory
{
    static ComponentBase* Construct(void* memory, AudioComponentInstance ci)
    {
        T* object = new (memory) T(ci);
        ComponentBase* base = object;
        if (static_cast<void*>(base) != memory)
            std::abort(); // the kit finds the instance at the start of the storage
        return base;
    }
    static void Destruct(void* memory) { static_cast<T*>(memory)->~T(); }

    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription* desc)
    {
        if (!desc)
            return nullptr;
        void* block = std::malloc(offsetof(AudioComponentPlugInInstance, mInstanceStorage) + sizeof(T));
        if (!block)
            return nullptr;
        auto* instance = static_cast<AudioComponentPlugInInstance*>(block);
        instance->mPlugInInterface.Open = ComponentBase::AP_Open;
        instance->mPlugInInterface.Close = ComponentBase::AP_Close;
        switch (desc->componentType)
        {
        case kAudioUnitType_MusicEffect:
        case kAudioUnitType_MIDIProcessor: instance->mPlugInInterface.Lookup = AUMIDILookup::Lookup; break;
        case kAudioUnitType_MusicDevice: instance->mPlugInInterface.Lookup = AUMusicLookup::Lookup; break;
        default: instance->mPlugInInterface.Lookup = AUBaseLookup::Lookup; break;
        }
        instance->mPlugInInterface.reserved = nullptr;
        instance->mConstruct = Construct;
        instance->mDestruct = Destruct;
        instance->mPad[0] = nullptr;
        instance->mPad[1] = nullptr;
        return &instance->mPlugInInterface;
    }
};
