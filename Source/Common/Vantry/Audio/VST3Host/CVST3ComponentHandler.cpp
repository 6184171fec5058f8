/*
 * Receives the edit calls of a hosted VST3 controller and passes them on to a
 * CVST3HostParamsAdapter. A gesture arrives as beginEdit, performEdit calls and endEdit: the outer
 * two look up the param and switch its capture, the middle one hands over the value. Each of the
 * three loads the atomic collection pointer once into a local, so its null test and its use see
 * the same pointer even if DetachParams clears the member in between.
 */
#include "Vantry/Audio/VST3Host/CVST3ComponentHandler.h"

#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

CVST3ComponentHandler::CVST3ComponentHandler(CVST3HostParamsAdapter* pParams) : m_pParams(pParams) {}

CVST3ComponentHandler::~CVST3ComponentHandler() = default;

tresult CVST3ComponentHandler::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // Each interface is a separate base with its own address, so the cast must match the requested
    // id. FUnknown is reached through VST3FUnknown because several bases derive from it and a
    // direct cast would be ambiguous.
    if (iidEqual(interfaceId, IComponentHandler::iid))
        *obj = static_cast<IComponentHandler*>(this);
    else if (iidEqual(interfaceId, IComponentHandler2::iid))
        *obj = static_cast<IComponentHandler2*>(this);
    else if (iidEqual(interfaceId, IUnitHandler::iid))
        *obj = static_cast<IUnitHandler*>(this);
    else if (iidEqual(interfaceId, FUnknown::iid))
        *obj = static_cast<FUnknown*>(static_cast<VST3FUnknown*>(this));
    if (*obj == nullptr)
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 CVST3ComponentHandler::addRef()
{
    return VST3FUnknown::addRef();
}

uint32 CVST3ComponentHandler::release()
{
    return VST3FUnknown::release();
}

tresult CVST3ComponentHandler::beginEdit(ParamID id)
{
    CVST3HostParamsAdapter* pParams = m_pParams.load();
    // -1 stands for a detached collection as well as for an id that is unknown or not automatable;
    // in these cases the plug-in still gets kResultOk.
    const int32 index = pParams != nullptr ? pParams->FindAutomatableIndex(id) : -1;
    if (index >= 0)
        pParams->GetVector()[index].BeginCapture();
    return kResultOk;
}

tresult CVST3ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    CVST3HostParamsAdapter* pParams = m_pParams.load();
    // No lookup here, unlike in beginEdit: OnPerformEdit also stores values of parameters that are
    // not automatable.
    if (pParams != nullptr)
        pParams->OnPerformEdit(id, valueNormalized);
    return kResultOk;
}

tresult CVST3ComponentHandler::endEdit(ParamID id)
{
    CVST3HostParamsAdapter* pParams = m_pParams.load();
    // An endEdit without a beginEdit raises nothing, since EndCapture checks the capture flag
    // itself.
    const int32 index = pParams != nullptr ? pParams->FindAutomatableIndex(id) : -1;
    if (index >= 0)
        pParams->GetVector()[index].EndCapture();
    return kResultOk;
}

tresult CVST3ComponentHandler::restartComponent(int32)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::notifyUnitSelection(UnitID)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::notifyProgramListChange(ProgramListID, int32)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::setDirty(TBool)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::requestOpenEditor(FIDString)
{
    return kNotImplemented;
}

tresult CVST3ComponentHandler::startGroupEdit()
{
    return kResultOk;
}

tresult CVST3ComponentHandler::finishGroupEdit()
{
    return kResultOk;
}

void CVST3ComponentHandler::DetachParams()
{
    m_pParams.store(nullptr);
}

} // namespace Vantry::Audio::VST3Host
