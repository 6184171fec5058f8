#pragma once

// The Component Manager, as far as audio units use it: components with one entry routine
// that receives every call as a selector and a parameter block.

#include <AudioUnit/AudioComponent.h>
#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef AudioComponentDescription ComponentDescription;
typedef AudioComponent Component;
typedef AudioComponentInstance ComponentInstance;
typedef UInt32 ComponentResult;

enum
{
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
};

// The arguments of a call, in the order of the call's parameters, one word each (a Float32
// is kept in the low 32 bits of its word); params[] has paramSize / sizeof(long) words.
typedef struct ComponentParameters
{
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    UInt32 padding;
    long params[1];
} ComponentParameters;

typedef OSStatus (*ComponentRoutineProcPtr)(ComponentParameters* cp, Handle componentStorage);
typedef ComponentRoutineProcPtr ComponentRoutineUPP;

// Registers a component whose calls all go to the entry routine; the name may be NULL.
Component RegisterComponentEntry(const ComponentDescription* cd, CFStringRef name, ComponentRoutineUPP entry);
// Opens an instance: the entry receives kComponentOpenSelect with the new instance in
// params[0]; its storage is what the open stored with SetComponentInstanceStorage.
OSErr OpenAComponent(Component aComponent, ComponentInstance* ci);
OSErr CloseComponent(ComponentInstance aComponentInstance);
// The component's version as its entry answers kComponentVersionSelect; paramErr for a bad
// instance.
SInt32 GetComponentVersion(ComponentInstance aComponentInstance);
// Stores the instance's storage; nothing happens for an instance that is not a Component
// Manager instance (GetComponentInstanceStorage then answers NULL).
void SetComponentInstanceStorage(ComponentInstance aComponentInstance, Handle theStorage);
Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance);
// Calls the instance's entry with a parameter block.
OSStatus CallComponentEntry(ComponentInstance aComponentInstance, ComponentParameters* cp);

#ifdef __cplusplus
}
#endif
