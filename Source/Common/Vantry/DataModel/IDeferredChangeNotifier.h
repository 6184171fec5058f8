#pragma once

namespace Vantry::System {
class IThreadInvoker;
}

namespace Vantry::DataModel {

// A collection whose objects may change on any thread (a hosted plug-in's parameters): with an
// invoker, a change only marks its object on the changing thread, and the invoker's thread fires
// the object's events later, coalesced, in the order they happened. Without one (the default)
// the events fire on the changing thread.
class IDeferredChangeNotifier
{
public:
    // Sets the invoker (not owned; it must outlive its use) on behalf of a setter (any identity,
    // the setter's own address say). One setter at a time: while another setter's invoker is set,
    // the call changes nothing and returns false. The same setter may set another invoker.
    virtual bool SetChangeInvoker(System::IThreadInvoker* pInvoker, const void* pSetter) = 0;
    // Clears the invoker when this setter set it: the changes marked meanwhile fire here, later
    // ones on the changing thread. Another setter's invoker stays.
    virtual void ClearChangeInvoker(const void* pSetter) = 0;

protected:
    ~IDeferredChangeNotifier() = default;
};

} // namespace Vantry::DataModel
