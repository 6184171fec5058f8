#pragma once

#include <VST3/VST3Base.h>

#include <atomic>

namespace Vantry::Audio::VST3Host {

// A reference-counted VST3 object made by the host: one reference at creation, counted
// atomically since plug-ins take and drop references on threads of their own; the last
// release deletes the object. Classes that add VST3 interfaces of their own forward their
// queryInterface, addRef and release here.
class VST3FUnknown : public Steinberg::FUnknown
{
public:
    VST3FUnknown() = default;
    VST3FUnknown(const VST3FUnknown&) = delete;
    VST3FUnknown& operator=(const VST3FUnknown&) = delete;
    virtual ~VST3FUnknown();

    // FUnknown only; the out pointer is null for any other id.
    Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 addRef() override;
    // The new count; the object is deleted when it reaches 0.
    Steinberg::uint32 release() override;

private:
    std::atomic<Steinberg::uint32> m_RefCount{1};
};

} // namespace Vantry::Audio::VST3Host
