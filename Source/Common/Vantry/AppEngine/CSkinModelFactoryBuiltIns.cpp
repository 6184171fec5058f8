/*
 * Prepares the current model from the attributes of its element. It switches the model off,
 * applies refresh periods to timers that are already registered, and sets the model's name. A
 * build with a target model ends there; otherwise the "alive" parameter is added and, if there is
 * a skin UI, the actions and the parameter for GUI capture. These built-ins are created when their
 * id is referenced and the model does not hold it yet, so a second run over the same model adds no
 * duplicates.
 */
#include "Vantry/AppEngine/CSkinModelFactory.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/SkinModelWrappers.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/AppEngine/TActionWrapper.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/CoreUtilities/CEventProviderMux.h"
#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"

#include <memory>
#include <string>
#include <string_view>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

// Every path returns true: the results of the registrations are not looked at, so a built-in that
// could not be added does not fail the build.
bool CSkinModelFactory::CreateBuiltInObjects(const IConstNamedAttributes& attributes, bool templateBuild)
{
    // CreateScriptCommand reads this flag, so it has to be set before any script action or trigger
    // is built.
    m_bTemplateBuild = templateBuild;
    m_pModel->SetEnabled(false);

    // Here -1 stands for an absent attribute. A period given for one object wins over the model's:
    // with refresh_time_ms 100 and fast_refresh_time 20, the timer "fast" gets 20 and the others
    // 100. With neither attribute a timer keeps its own period.
    const int modelPeriod = GetIntAttribute(attributes, "refresh_time_ms", -1);
    // Only registered timer proxies answer the refresh-time interface: no derived object does.
    const auto visit = [&](const char* pName, Runtime::IDynamicObject* pObject) {
        auto* pRefresh = static_cast<Core::IRefreshTime*>(pObject->QueryInterface(CSkinModel::kRefreshTimeInterfaceId));
        if (!pRefresh)
            return;
        const std::string attribute = std::string(pName) + "_refresh_time";
        const int period = GetIntAttribute(attributes, attribute.c_str(), -1);
        if (period != -1)
            pRefresh->SetRefreshTime(period);
        else if (modelPeriod != -1)
            pRefresh->SetRefreshTime(modelPeriod);
    };
    const IAppObjectsDictionary& objects = m_pModel->GetObjects();
    if (const auto* pObjects = dynamic_cast<const CAppObjectsDictionary*>(&objects))
    {
        pObjects->ForEachEntry([](std::string_view) { return false; }, visit);
    }
    else
    {
        // Names and objects come from two separate iterators, so this path relies on both walking
        // the dictionary in the same order. It stops at the end of the shorter one.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects.CreateNameIterator());
        std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> values(objects.CreateIterator());
        if (names && values)
        {
            names->Begin();
            values->Begin();
            for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
                visit(names->GetValue(), values->GetValue());
        }
    }

    if (const char* pId = attributes.GetValue("id"))
        m_pModel->SetName(pId);

    if (m_pTargetModel)
        return true;
    // Both passes of a whole skin begin a model root: the second keeps the first's "alive".
    if (m_pReferencedIds->Contains("alive") && !m_pModel->GetObjects().Find("alive"))
    {
        auto* pAlive = new CEnableParam(*m_pModel);
        DescribeSwitch(pAlive->GetDescription(), "alive", "asleep;alive", 1.0);
        m_pModel->AddParam("alive", pAlive, m_pReferencedIds, 1);
    }
    // The capture objects below are all bound to the skin UI, so none of them can be built without
    // one.
    if (!m_pSkinUI)
        return true;
    IAppObjectsDictionary& own = m_pModel->GetObjects();
    using CCaptureAction = TActionWrapper<Core::ICapture>;
    if (m_pReferencedIds->Contains("gui.BeginCapture") && !own.Find("gui.BeginCapture"))
        m_pModel->AddAction("gui.BeginCapture", new CCaptureAction(m_pSkinUI, &Core::ICapture::BeginCapture),
                            m_pReferencedIds, 1);
    if (m_pReferencedIds->Contains("gui.EndCapture") && !own.Find("gui.EndCapture"))
        m_pModel->AddAction("gui.EndCapture", new CCaptureAction(m_pSkinUI, &Core::ICapture::EndCapture),
                            m_pReferencedIds, 1);
    if (m_pReferencedIds->Contains("gui.capturing") && !own.Find("gui.capturing"))
    {
        // The state changes both when capture begins and when it ends, so the two events are
        // merged into one that the parameter can use as its change event. The model takes the
        // merged event over before the parameter is built on it.
        auto* pMux = new CoreUtilities::CEventProviderMux(m_pSkinUI->GetBeginCaptureEvent(),
                                                          m_pSkinUI->GetEndCaptureEvent());
        m_pModel->TakeOwnership(new Core::TDestroyAdapter<CoreUtilities::CEventProviderMux>(pMux));
        auto* pCapturing = new SkinModelWrappers::CCapturing(m_pSkinUI, &Core::IConstCapture::IsCapturing, pMux,
                                                             m_pSkinUI);
        CParamInfo& info = pCapturing->GetDescription();
        info.SetName("User Capture");
        info.SetComment("Reflects the state of GUI user capture");
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(0.0);
        info.SetType(DataModel::Objects::eParamTypeBoolean);
        m_pModel->AddConstParam("gui.capturing", pCapturing, m_pReferencedIds, 1);
    }
    return true;
}

} // namespace Vantry::AppEngine
