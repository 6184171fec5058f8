#pragma once

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::System {
class IThreadInvoker;
class ITimerProvider;
} // namespace Vantry::System

namespace Vantry::AppEngine {

// The model a custom action resolves its ids against while it is linked.
class IAppModelConnect
{
public:
    // The object registered under the id, or null.
    virtual Runtime::IDynamicObject* FindObject(const char* pId) = 0;
    // The invoker and the refresh timer of the skin model being built.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    virtual System::ITimerProvider* GetRefreshTimer() = 0;
    virtual ~IAppModelConnect() = default;
};

} // namespace Vantry::AppEngine
