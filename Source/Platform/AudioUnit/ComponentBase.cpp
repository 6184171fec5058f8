/*
 * Runs the opening and closing of a component instance that lives inside the block its factory
 * allocated. Opening constructs the object in that block under a process-wide lock, with the
 * instance kind published in a shared variable that the base constructor reads. Exceptions are
 * turned into status codes here, so none crosses the C interface. A failed open and any close both
 * free the block.
 */
#include "ComponentBase.h"

#include "AudioComponentInternal.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace {

pthread_once_t s_lockOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t s_openLock;
std::atomic<ComponentBase::EInstanceType> s_newInstanceType{ComponentBase::kAudioComponentInstance};

// Recursive, so a constructor that opens another component on the same thread can take the lock
// again without deadlocking.
void InitOpenLock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&s_openLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

} // namespace

ComponentBase::ComponentBase(AudioComponentInstance inInstance)
    : mComponentInstance(inInstance), mInstanceType(NewInstanceType())
{
}

ComponentBase::~ComponentBase() = default;

OSStatus ComponentBase::Version()
{
    // The result when the instance has no component: 1.0 in the form with the major version in the
    // upper 16 bits.
    UInt32 version = 0x00010000;
    if (AudioComponent component = AudioComponentInstanceGetComponent(mComponentInstance))
        AudioComponentGetVersion(component, &version);
    return static_cast<OSStatus>(version);
}

AudioComponentDescription ComponentBase::GetComponentDescription() const
{
    AudioComponentDescription description{};
    if (AudioComponent component = AudioComponentInstanceGetComponent(mComponentInstance))
        AudioComponentGetDescription(component, &description);
    return description;
}

pthread_mutex_t* ComponentBase::InitializationMutex()
{
    pthread_once(&s_lockOnce, InitOpenLock);
    return &s_openLock;
}

ComponentBase::EInstanceType ComponentBase::NewInstanceType()
{
    return s_newInstanceType.load(std::memory_order_relaxed);
}

void ComponentBase::SetNewInstanceType(EInstanceType type)
{
    s_newInstanceType.store(type, std::memory_order_relaxed);
}

OSStatus ComponentBase::CurrentExceptionStatus()
{
    try
    {
        // Rethrows the exception being handled so that the clauses below can sort it by type. With
        // none in flight this would end the process.
        throw;
    }
    catch (const CAXException& e)
    {
        return e.GetError();
    }
    catch (const std::bad_alloc&)
    {
        return memFullErr;
    }
    catch (int error)
    {
        return error;
    }
    catch (SInt16 error)
    {
        // Needs its own clause, because a handler for int does not catch a thrown 16-bit integer.
        return error;
    }
    catch (...)
    {
        return -1;
    }
}

ComponentOpenScope::ComponentOpenScope(ComponentBase::EInstanceType type)
    : mPrevious(ComponentBase::NewInstanceType())
{
    pthread_mutex_lock(ComponentBase::InitializationMutex());
    ComponentBase::SetNewInstanceType(type);
}

ComponentOpenScope::~ComponentOpenScope()
{
    ComponentBase::SetNewInstanceType(mPrevious);
    pthread_mutex_unlock(ComponentBase::InitializationMutex());
}

// On failure the block behind self is already freed, so the caller must neither use it nor close
// it.
OSStatus ComponentBase::AP_Open(void* self, AudioComponentInstance compInstance)
{
    auto* instance = static_cast<AudioComponentPlugInInstance*>(self);
    ComponentBase* object = nullptr;
    OSStatus status = noErr;
    try
    {
        ComponentOpenScope scope(kAudioComponentInstance);
        // If construction throws, object stays null and only the memory is released. If
        // PostConstructor throws, object is set and the destructor runs too, after the scope has
        // given up the lock.
        object = instance->mConstruct(instance->mInstanceStorage, compInstance);
        object->PostConstructor();
    }
    catch (...)
    {
        status = CurrentExceptionStatus();
    }
    if (status != noErr)
    {
        // A constructed object is destroyed before its storage goes, so nothing it owns (a
        // thread, a timer) outlives it.
        if (object)
        {
            try
            {
                instance->mDestruct(instance->mInstanceStorage);
            }
            catch (...)
            {
            }
        }
        std::free(self);
    }
    return status;
}

OSStatus ComponentBase::AP_Close(void* self)
{
    auto* instance = static_cast<AudioComponentPlugInInstance*>(self);
    OSStatus status = noErr;
    try
    {
        // The cast is valid because the factory's Construct aborts unless the ComponentBase part
        // sits exactly at the start of the storage.
        auto* object = reinterpret_cast<ComponentBase*>(instance->mInstanceStorage);
        object->PreDestructor();
        instance->mDestruct(instance->mInstanceStorage);
    }
    catch (...)
    {
        status = CurrentExceptionStatus();
    }
    // Reached after an exception as well, so self is gone whatever status is returned.
    std::free(self);
    return status;
}
