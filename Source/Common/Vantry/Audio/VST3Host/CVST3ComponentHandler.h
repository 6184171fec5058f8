#pragma once

#include "Vantry/Audio/VST3Host/VST3FUnknown.h"

#include <VST3/VST3Interfaces.h>

#include <atomic>

namespace Vantry::Audio::VST3Host {

class CVST3HostParamsAdapter;

// The component handler the host gives a hosted VST3 edit controller: the plug-in's own
// edits of its parameters become edit gestures and value changes of the parameter
// collection. Every other notification is accepted and has no effect. The plug-in may call
// it on any thread and keep references to it; it lives until the last release.
class CVST3ComponentHandler : public Steinberg::Vst::IComponentHandler,
                              public Steinberg::Vst::IUnitHandler,
                              public Steinberg::Vst::IComponentHandler2,
                              public VST3FUnknown
{
public:
    // The collection is not owned; it must outlive the handler or be detached first.
    explicit CVST3ComponentHandler(CVST3HostParamsAdapter* pParams);
    ~CVST3ComponentHandler() override;

    // IComponentHandler, IComponentHandler2, IUnitHandler and FUnknown.
    Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // Capture begins and ends on the automatable parameter with the id.
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult notifyUnitSelection(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex) override;

    Steinberg::tresult setDirty(Steinberg::TBool state) override;
    // kNotImplemented: the host opens editors itself.
    Steinberg::tresult requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult startGroupEdit() override;
    Steinberg::tresult finishGroupEdit() override;

    // From now on every call does nothing (the collection is about to go).
    void DetachParams();

private:
    // Read on the plug-in's threads, cleared on the host's.
    std::atomic<CVST3HostParamsAdapter*> m_pParams;
};

} // namespace Vantry::Audio::VST3Host
