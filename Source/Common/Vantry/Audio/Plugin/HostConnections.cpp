/*
 * Offers a custom property value its metadata, the model's objects and the audio settings, in that
 * order. ExposeHostObjects queries the target for each connection by id and uses those it answers;
 * the other function wraps a model's objects in proxies first and then calls it.
 */
#include "Vantry/Audio/Plugin/HostConnections.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/Runtime/IDynamicObject.h"

namespace Vantry::Audio::Plugin {

void ExposeHostObjects(Runtime::IDynamicObject& target, const DataModel::IConstObjectInfo* pInfo,
    const Runtime::INamedObjectsFactory* pPreferences, const SAudioInitRecord* pAudio)
{
    if (pInfo != nullptr)
    {
        const Runtime::INamedObjectsFactory* pMetadata = pInfo->GetMetadata();
        if (pMetadata != nullptr)
        {
            // The cast relies on the id and the interface type belonging together, so the two must
            // be changed as a pair.
            if (auto* pConnect = static_cast<IMetadataConnect*>(target.QueryInterface(kMetadataConnectId)))
                pConnect->Connect(pMetadata);
        }
    }
    if (pPreferences != nullptr)
    {
        if (auto* pConnect = static_cast<IPreferencesConnect*>(target.QueryInterface(kPreferencesConnectId)))
            pConnect->Connect(pPreferences);
    }
    if (pAudio != nullptr)
    {
        if (auto* pRate = static_cast<ISampleRate*>(target.QueryInterface(kSampleRateId)))
        {
            const double current = pRate->GetSampleRate();
            // The rate is set only when it differs: 44100 against 48000 calls the setter, 48000
            // against 48000 does not. The audio-init record follows afterwards in either case.
            if (current < pAudio->sampleRate || current > pAudio->sampleRate)
                pRate->SetSampleRate(pAudio->sampleRate);
        }
        if (auto* pInit = static_cast<IAudioInit*>(target.QueryInterface(kAudioInitId)))
        {
            const SAudioInitRecord copy = *pAudio;
            pInit->SetAudioInit(copy);
        }
    }
}

void ExposeHostObjectsThroughMTProxy(Runtime::IDynamicObject& target, const DataModel::IConstObjectInfo* pInfo,
    AppEngine::ISkinModel* pModel, const SAudioInitRecord* pAudio)
{
    if (pModel == nullptr)
    {
        ExposeHostObjects(target, pInfo, nullptr, pAudio);
        return;
    }
    // The factory is a local, so a pointer to it that Connect receives is valid only until this
    // function returns.
    const DataModel::CNamedObjectsMTProxyFactory proxies(&pModel->GetObjects(), pModel->GetThreadInvoker());
    ExposeHostObjects(target, pInfo, &proxies, pAudio);
}

} // namespace Vantry::Audio::Plugin
