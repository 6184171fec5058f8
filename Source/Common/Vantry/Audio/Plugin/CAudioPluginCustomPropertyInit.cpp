/*
 * Passes a host model's objects and the current audio settings to newly created custom property
 * values. Execute asks the host for the audio record on each call, so a value gets the settings of
 * that moment. The factory makes initialisers that still need Connect, while the callback class
 * wraps one and forwards both of its calls.
 */
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"

namespace Vantry::Audio::Plugin {

CAudioPluginCustomPropertyInit::CAudioPluginCustomPropertyInit(ICustomPropertyHost& host) : m_Host(host) {}

CAudioPluginCustomPropertyInit::~CAudioPluginCustomPropertyInit() = default;

void CAudioPluginCustomPropertyInit::Execute(DataModel::Objects::IDynamicPropertyValue* pValue)
{
    if (pValue == nullptr)
        return;
    const SAudioInitRecord record = m_Host.GetAudioInitRecord();
    ExposeHostObjectsThroughMTProxy(*pValue, m_pInfo, m_Host.GetHostObjectsModel(), &record);
}

void CAudioPluginCustomPropertyInit::Connect(const DataModel::Objects::IConstCustomPropertyInfo& info)
{
    // Only the address is kept, so the info must stay alive until the last Execute or until
    // another Connect or SetInfo replaces it.
    m_pInfo = &info;
}

CAudioCustomPropInitFactory::CAudioCustomPropInitFactory(ICustomPropertyHost& host) : m_Host(host) {}

CAudioCustomPropInitFactory::~CAudioCustomPropInitFactory() = default;

DataModel::Objects::ICustomPropertyInit* CAudioCustomPropInitFactory::Create()
{
    return new CAudioPluginCustomPropertyInit(m_Host);
}

CCustomPropertyValuePostCreateCallback::CCustomPropertyValuePostCreateCallback(ICustomPropertyHost& host)
    : m_Init(host)
{
}

CCustomPropertyValuePostCreateCallback::~CCustomPropertyValuePostCreateCallback() = default;

void CCustomPropertyValuePostCreateCallback::Execute(DataModel::Objects::IDynamicPropertyValue* pValue)
{
    m_Init.Execute(pValue);
}

void CCustomPropertyValuePostCreateCallback::Connect(const DataModel::Objects::IConstCustomPropertyInfo& info)
{
    m_Init.Connect(info);
}

} // namespace Vantry::Audio::Plugin
