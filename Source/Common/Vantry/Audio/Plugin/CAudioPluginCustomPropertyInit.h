#pragma once

#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"

namespace Vantry::Audio::Plugin {

// What a custom-property initialiser needs of the plug-in internals: the model whose objects
// a new value receives as host objects, and the audio settings published at initialisation.
class ICustomPropertyHost
{
public:
    // Null when there is none.
    virtual AppEngine::ISkinModel* GetHostObjectsModel() = 0;
    virtual SAudioInitRecord GetAudioInitRecord() const = 0;
    virtual ~ICustomPropertyHost() = default;
};

// Gives each new value of one custom property the host objects and the audio settings.
class CAudioPluginCustomPropertyInit : public virtual DataModel::Objects::ICustomPropertyInit
{
public:
    explicit CAudioPluginCustomPropertyInit(ICustomPropertyHost& host);
    ~CAudioPluginCustomPropertyInit() override;

    // Nothing for a null value.
    void Execute(DataModel::Objects::IDynamicPropertyValue* pValue) override;
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo& info) override;
    void SetInfo(const DataModel::Objects::IConstCustomPropertyInfo* pInfo) { m_pInfo = pInfo; }

private:
    ICustomPropertyHost& m_Host;
    const DataModel::Objects::IConstCustomPropertyInfo* m_pInfo = nullptr;
};

// The internals' maker of initialisers, handed to the models through the connections record.
class CAudioCustomPropInitFactory : public virtual DataModel::Objects::ICustomPropertyInitFactory
{
public:
    explicit CAudioCustomPropInitFactory(ICustomPropertyHost& host);
    ~CAudioCustomPropInitFactory() override;
    // A new initialiser bound to the internals, with no info yet.
    DataModel::Objects::ICustomPropertyInit* Create() override;

private:
    ICustomPropertyHost& m_Host;
};

// Runs the initialiser's work on every custom property value a state reader creates.
class CCustomPropertyValuePostCreateCallback : public virtual DataModel::Objects::ICustomPropertyInit
{
public:
    explicit CCustomPropertyValuePostCreateCallback(ICustomPropertyHost& host);
    ~CCustomPropertyValuePostCreateCallback() override;
    void Execute(DataModel::Objects::IDynamicPropertyValue* pValue) override;
    // The info of the object being read.
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo& info) override;

private:
    CAudioPluginCustomPropertyInit m_Init;
};

// Makes custom properties for the models; the caller owns what it makes.
class ICustomPropertyFactory
{
public:
    virtual DataModel::Objects::ICaptureCustomProperty* CreateCustomProperty() = 0;
    virtual ~ICustomPropertyFactory() = default;
};

} // namespace Vantry::Audio::Plugin
