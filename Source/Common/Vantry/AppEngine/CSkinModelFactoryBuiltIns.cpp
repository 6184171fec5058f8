#include "Vantry/AppEngine/CSkinModelFactory.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/SkinModelWrappers.h"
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

#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

namespace {

// Reads and writes an enable state through plain members, which the value wrapper can bind.
struct CEnableAccess
{
    Core::IEnable* pObject;

    bool IsEnabled() const { return pObject->IsEnabled(); }
    void SetEnabled(bool enabled) { pObject->SetEnabled(enabled); }
};

// The access comes first so that it exists before the wrapper that refers to it.
struct CEnableAccessHolder
{
    explicit CEnableAccessHolder(Core::IEnable& object) : access{&object} {}
    CEnableAccess access;
};

// A boolean param over an enable state, announced by the object's enable-changed event.
class CEnableParam : private CEnableAccessHolder,
                     public DataModel::TCaptureValueWrapper<CEnableAccess, DataModel::Objects::IConstParamInfo,
                                                            CParamInfo, bool, bool>
{
public:
    explicit CEnableParam(Core::IEnable& object)
        : CEnableAccessHolder(object)
        , TCaptureValueWrapper(&access, &CEnableAccess::IsEnabled, &CEnableAccess::SetEnabled,
                               &object.GetEnableChangedEvent())
    {
    }
};

// A boolean description from 0 to 1 whose values read as the two texts; a null name keeps
// the description's.
void DescribeSwitch(CParamInfo& info, const char* pName, const char* pTexts, double defaultValue)
{
    if (pName)
        info.SetName(pName);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new DataModel::Objects::CEnumToText(pTexts, 0), true);
    info.SetDefault(defaultValue);
    info.SetType(DataModel::Objects::eParamTypeBoolean);
}

} // namespace

bool CSkinModelFactory::CreateBuiltInObjects(const IConstNamedAttributes& attributes, bool templateBuild)
{
    m_bTemplateBuild = templateBuild;
    m_pModel->SetEnabled(false);

    const int modelPeriod = GetIntAttribute(attributes, "refresh_time_ms", -1);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_pModel->GetObjects().CreateNameIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(m_pModel->GetObjects().CreateIterator());
    if (names && objects)
    {
        names->Begin();
        objects->Begin();
        for (; !names->IsEnd() && !objects->IsEnd(); names->Next(), objects->Next())
        {
            auto* pRefresh = static_cast<Core::IRefreshTime*>(
                objects->GetValue()->QueryInterface(CSkinModel::kRefreshTimeInterfaceId));
            if (!pRefresh)
                continue;
            const std::string attribute = std::string(names->GetValue()) + "_refresh_time";
            const int period = GetIntAttribute(attributes, attribute.c_str(), -1);
            if (period != -1)
                pRefresh->SetRefreshTime(period);
            else if (modelPeriod != -1)
                pRefresh->SetRefreshTime(modelPeriod);
        }
    }

    if (const char* pId = attributes.GetValue("id"))
        m_pModel->SetName(pId);

    if (m_pTargetModel)
        return true;
    if (m_pReferencedIds->Contains("alive"))
    {
        auto* pAlive = new CEnableParam(*m_pModel);
        DescribeSwitch(pAlive->GetDescription(), "alive", "asleep;alive", 1.0);
        m_pModel->AddParam("alive", pAlive, m_pReferencedIds, 1);
    }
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

bool CSkinModelFactory::ReadEnabledAttribute(Core::IEnable& object, const IConstNamedAttributes& attributes,
                                             const char* pPrefix)
{
    const std::string word = std::string(pPrefix ? pPrefix : "") + "enabled";
    object.SetEnabled(!IsAttributeFalse(attributes, word.c_str()));
    const char* pId = attributes.GetValue("id");
    if (!pId || !*pId)
        return true;
    const std::string id = std::string(pId) + "." + word;
    if (!m_pReferencedIds->Contains(id.c_str()))
        return true;
    auto* pParam = new CEnableParam(object);
    CParamInfo& info = pParam->GetDescription();
    info.SetName(id.c_str());
    bool result = ReadObjectInfoAttributes(info, attributes, (word + ".").c_str());
    DescribeSwitch(info, nullptr, "disabled;enabled", object.IsEnabled() ? 1.0 : 0.0);
    result = m_pModel->AddParam(id.c_str(), pParam, m_pReferencedIds, 1) && result;
    return result;
}

bool CSkinModelFactory::ReadObjectInfoAttributes(DataModel::IObjectInfo& info, const IConstNamedAttributes& attributes,
                                                 const char* pPrefix)
{
    const std::string prefix(pPrefix ? pPrefix : "");
    if (const char* pName = attributes.GetValue((prefix + "name").c_str()))
        info.SetName(pName);
    if (const char* pComment = attributes.GetValue((prefix + "comment").c_str()))
        info.SetComment(pComment);
    return true;
}

} // namespace Vantry::AppEngine
