/*
 * Answers what a custom action asks of the model being built, either noting the wanted ids or
 * resolving them.
 */
#include "Vantry/AppEngine/AppModelViews.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"

namespace Vantry::AppEngine {

// Fetched from the factory's skin model at each call; the view caches nothing and owns nothing it
// returns.
System::IThreadInvoker* CAppModelView::GetThreadInvoker()
{
    return m_ModelFactory.GetSkinModel().GetThreadInvoker();
}

System::ITimerProvider* CAppModelView::GetRefreshTimer()
{
    return m_ModelFactory.GetSkinModel().GetRefreshTimer();
}

Runtime::IDynamicObject* CPreProAppModel::FindObject(const char* pId)
{
    m_ModelFactory.GetReferencedIds().AddId(pId);
    return nullptr;
}

Runtime::IDynamicObject* CLinkAppModel::FindObject(const char* pId)
{
    return m_ModelFactory.GetObjects().FindObject(pId);
}

} // namespace Vantry::AppEngine
