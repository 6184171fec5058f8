#pragma once

// The kit's dispatch of the Component Manager calls: open, close and version of a class
// T derived from AUBase, and every audio unit selector.

#include <AudioUnit/AUBase.h>
#include <CoreServices/Components.h>

#include <new>

// The audio unit and MIDI selectors for an open instance; -50 without one, -4 for an unknown
// selector.
OSStatus AUComponentEntryDispatch(ComponentParameters* params, AUBase* instance);

template <class T>
struct ComponentEntryPoint
{
    // The entry of a Component Manager component of class T.
    static OSStatus Dispatch(ComponentParameters* params, T* instance)
    {
        if (!params)
            return paramErr;
        switch (params->what)
        {
        case kComponentOpenSelect: return Open(reinterpret_cast<ComponentInstance>(params->params[0]));
        case kComponentCloseSelect:
            if (!instance)
                return paramErr;
            try
            {
                instance->PreDestructor();
                delete instance;
                return noErr;
            }
            catch (...)
            {
                return ComponentBase::CurrentExceptionStatus();
            }
        case kComponentVersionSelect:
            if (!instance)
                return 0x00010000;
            return instance->Version();
        case kComponentCanDoSelect: return noErr;
        default: return AUComponentEntryDispatch(params, instance);
        }
    }

    static OSStatus Entry(ComponentParameters* params, Handle storage)
    {
        return Dispatch(params, reinterpret_cast<T*>(storage));
    }

private:
    static OSStatus Open(ComponentInstance ci)
    {
        T* object = nullptr;
        try
        {
            ComponentOpenScope scope(ComponentBase::kComponentMgrInstance);
            object = new T(ci);
            object->PostConstructor();
            SetComponentInstanceStorage(ci, reinterpret_cast<Handle>(object));
            // Storage that did not take is an error: the instance could never be reached.
            if (GetComponentInstanceStorage(ci) != reinterpret_cast<Handle>(object))
                throw CAXException("SetComponentInstanceStorage", paramErr);
            return noErr;
        }
        catch (...)
        {
            const OSStatus status = ComponentBase::CurrentExceptionStatus();
            delete object;
            return status;
        }
    }
};
