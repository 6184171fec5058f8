#pragma once

namespace Vantry::System {
class IThreadInvoker;
}

namespace Vantry::DataModel {

// A collection whose objects may change on any thread (a hosted plug-in's parameters): with an
// invoker, a change only marks its object on the changing thread, and the invoker's thread fires
// the object's changed event later, once however often the object changed meanwhile. Without one
// (the default) the event fires on the changing thread.
class IDeferredChangeNotifier
{
public:
    // The invoker (not owned) must outlive its use; null fires on the changing thread again.
    virtual void SetChangeInvoker(System::IThreadInvoker* pInvoker) = 0;

protected:
    ~IDeferredChangeNotifier() = default;
};

} // namespace Vantry::DataModel
