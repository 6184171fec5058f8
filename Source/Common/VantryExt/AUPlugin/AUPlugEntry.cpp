/*
 * Forwards the host's two ways into the plug-in, factory and component entry, to the Audio Unit
 * SDK's dispatch templates for CAUPlug.
 */
#include "VantryExt/AUPlugin/AUPlugEntry.h"

#include "Vantry/System/CAutoreleasePool.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include <AudioUnit/AUPlugInDispatch.h>
#include <AudioUnit/ComponentBase.h>

extern "C" AudioComponentPlugInInterface* AudioUnitPlugFactoryEntry(const AudioComponentDescription* pDescription)
{
    return AUComponentFactory<VantryExt::AUPlugin::CAUPlug>::Factory(pDescription);
}

extern "C" OSStatus CAUPlugEntry(ComponentParameters* pParameters, VantryExt::AUPlugin::CAUPlug* pInstance)
{
    // Declared before the dispatch, so it drains only after the call has finished.
    Vantry::System::CAutoreleasePool pool;
    return ComponentEntryPoint<VantryExt::AUPlugin::CAUPlug>::Dispatch(pParameters, pInstance);
}
