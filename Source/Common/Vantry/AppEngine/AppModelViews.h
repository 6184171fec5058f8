#pragma once

#include "Vantry/AppEngine/IAppModelConnect.h"

namespace Vantry::AppEngine {

class ICustomActionHost;

// The two views of the model being built that a custom action resolves its ids against,
// each made on the stack for one Link. Both answer the invoker and the refresh timer of the
// model element factory's skin model.
class CAppModelView : public virtual IAppModelConnect
{
public:
    System::IThreadInvoker* GetThreadInvoker() override;
    System::ITimerProvider* GetRefreshTimer() override;

protected:
    explicit CAppModelView(ICustomActionHost& modelFactory) : m_ModelFactory(modelFactory) {}
    ~CAppModelView() override = default;

    ICustomActionHost& m_ModelFactory;
};

// The pre-parse view: every id asked for is entered in the referenced-id set and answered
// with null, so lookups fail silently.
class CPreProAppModel : public CAppModelView
{
public:
    explicit CPreProAppModel(ICustomActionHost& modelFactory) : CAppModelView(modelFactory) {}
    Runtime::IDynamicObject* FindObject(const char* pId) override;
};

// The link view: ids are looked up in the registry of the model being built.
class CLinkAppModel : public CAppModelView
{
public:
    explicit CLinkAppModel(ICustomActionHost& modelFactory) : CAppModelView(modelFactory) {}
    Runtime::IDynamicObject* FindObject(const char* pId) override;
};

} // namespace Vantry::AppEngine
