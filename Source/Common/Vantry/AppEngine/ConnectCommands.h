#pragma once

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <functional>
#include <string>
#include <type_traits>

namespace Vantry::AppEngine {

// The word that names the kind of object an endpoint interface stands for in the lookup's
// wrong-type message.
template <class I>
struct TEndpointKind;

#define VANTRY_ENDPOINT_KIND(Interface, Word)                                                                           \
    template <>                                                                                                        \
    struct TEndpointKind<Interface>                                                                                    \
    {                                                                                                                  \
        static constexpr const char* kWord = Word;                                                                     \
    }

VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstParamInfo, "parameter info");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCaptureParam, "read only parameter");
VANTRY_ENDPOINT_KIND(DataModel::Objects::ICaptureParam, "parameter");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCaptureCurve, "read only curve");
VANTRY_ENDPOINT_KIND(DataModel::Objects::ICaptureCurve, "curve");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCaptureSurface, "read only surface");
VANTRY_ENDPOINT_KIND(DataModel::Objects::ICaptureSurface, "surface");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCaptureString, "read only string");
VANTRY_ENDPOINT_KIND(DataModel::Objects::ICaptureString, "string");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCaptureCustomProperty, "read only custom property");
VANTRY_ENDPOINT_KIND(DataModel::Objects::ICaptureCustomProperty, "custom property");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstCollection, "read only collection");
VANTRY_ENDPOINT_KIND(DataModel::Objects::IConstAction, "action");
VANTRY_ENDPOINT_KIND(Core::IEventProvider, "event");

#undef VANTRY_ENDPOINT_KIND

// Logs an error of the lookup into the registry's log, if it has one.
void LogLookupError(const IAppObjectsDictionary& registry, const char* pId, const char* pKind);

// The object registered under the id as the endpoint interface (which may be const; a const
// one is also found among the interfaces offered only for reading), or null. With report, a
// missing object ("<id>: Unknown identifier (object does not exist).") or one without the
// interface ("<id>: Unknown <kind> identifier (wrong object type).") is logged as an error into
// the registry's log; a registry without a log stays silent.
template <class I>
I* FindTypedObject(IAppObjectsDictionary& registry, const char* pId, bool report)
{
    using Interface = std::remove_const_t<I>;
    Runtime::IDynamicObject* pObject = registry.Find(pId);
    if (!pObject)
    {
        if (report)
            LogLookupError(registry, pId, nullptr);
        return nullptr;
    }
    // Any named object serves as a plain dynamic object.
    if constexpr (std::is_same_v<Interface, Runtime::IDynamicObject>)
        return pObject;
    else
    {
        I* pInterface = Runtime::QueryInterfaceAs<Interface>(pObject);
        // A const endpoint is also found among the interfaces the object offers only for reading.
        if constexpr (std::is_const_v<I>)
            if (!pInterface)
                pInterface = Runtime::QueryConstInterfaceAs<Interface>(pObject);
        if (!pInterface && report)
            LogLookupError(registry, pId, TEndpointKind<Interface>::kWord);
        return pInterface;
    }
}

// Undoes one connection when the registry removes the id it was made to: the registry
// announces the removal while the object still lives, so the connected object lets go of it
// before it is destroyed. Fires at most once; disarmed when the model closes. The guards of a
// registry share one listener on its removed event, which finds them by id, so neither a
// removal nor a disarm walks every guard of the model.
class CConnectionGuard : public virtual Core::IDisconnect
{
public:
    CConnectionGuard(IAppObjectsDictionary& registry, const char* pId, std::function<void()> undo);
    ~CConnectionGuard() override;

    CConnectionGuard(const CConnectionGuard&) = delete;
    CConnectionGuard& operator=(const CConnectionGuard&) = delete;

    void Disconnect() override;
    // Disarms the guard and runs its undo (the registry removed its id).
    void Fire();

private:
    IAppObjectsDictionary* m_pRegistry;
    std::string m_id;
    std::function<void()> m_undo;
};

// What the three connect commands share: the registry, the target, the operation and the
// id (an owned copy, null when none was given), and the model that keeps the removal guards
// (none: no guard).
template <class Target, class Operation>
class TConnectCommandBase : public virtual Core::TIReturnCommand<bool>
{
public:
    TConnectCommandBase(const TConnectCommandBase&) = delete;
    TConnectCommandBase& operator=(const TConnectCommandBase&) = delete;

    // The model (not owned) that owns the removal guard armed by a successful run.
    void SetGuardOwner(ISkinModel* pModel) { m_pGuardOwner = pModel; }

protected:
    TConnectCommandBase(IAppObjectsDictionary* pRegistry, Target* pTarget, Operation operation, const char* pId)
        : m_pRegistry(pRegistry), m_pTarget(pTarget), m_Operation(operation), m_Id(pId), m_bHasId(pId != nullptr)
    {
    }

    const char* GetId() const { return m_bHasId ? m_Id.GetString() : nullptr; }

    template <class I>
    I* Find()
    {
        return m_pRegistry ? FindTypedObject<I>(*m_pRegistry, GetId(), true) : nullptr;
    }

    void ArmGuard(std::function<void()> undo)
    {
        if (m_pGuardOwner && m_pRegistry)
            m_pGuardOwner->AddDisconnectable(new CConnectionGuard(*m_pRegistry, GetId(), std::move(undo)), 1);
    }

    IAppObjectsDictionary* m_pRegistry;
    Target* m_pTarget;
    Operation m_Operation;

private:
    Core::CCharString m_Id;
    bool m_bHasId;
    ISkinModel* m_pGuardOwner = nullptr;
};

// Connects an endpoint found by id to the target through an operation taking a pointer;
// when the id is later removed the undo operation is called with the endpoint, or, without
// one, the operation again with null.
template <class Target, class Endpoint>
class TConnectCommand : public TConnectCommandBase<Target, void (Target::*)(Endpoint*)>
{
public:
    using Operation = void (Target::*)(Endpoint*);

    TConnectCommand(IAppObjectsDictionary* pRegistry, Target* pTarget, Operation operation, const char* pId,
                    Operation undo = nullptr)
        : TConnectCommandBase<Target, Operation>(pRegistry, pTarget, operation, pId), m_Undo(undo)
    {
    }

    bool Execute() override
    {
        Endpoint* pEndpoint = this->template Find<Endpoint>();
        if (!pEndpoint)
            return false;
        Target* pTarget = this->m_pTarget;
        Operation operation = this->m_Operation;
        (pTarget->*operation)(pEndpoint);
        if (m_Undo)
            this->ArmGuard([pTarget, undo = m_Undo, pEndpoint] { (pTarget->*undo)(pEndpoint); });
        else
            this->ArmGuard([pTarget, operation] { (pTarget->*operation)(nullptr); });
        return true;
    }

private:
    Operation m_Undo;
};

// Connects an endpoint found by id to the target through an operation taking a reference;
// when the id is later removed the target is disconnected.
template <class Target, class Endpoint>
class TConnectByRefCommand : public TConnectCommandBase<Target, void (Target::*)(Endpoint&)>
{
public:
    using Operation = void (Target::*)(Endpoint&);

    TConnectByRefCommand(IAppObjectsDictionary* pRegistry, Target* pTarget, Operation operation, const char* pId)
        : TConnectCommandBase<Target, Operation>(pRegistry, pTarget, operation, pId)
    {
    }

    bool Execute() override
    {
        Endpoint* pEndpoint = this->template Find<Endpoint>();
        if (!pEndpoint)
            return false;
        Target* pTarget = this->m_pTarget;
        const Operation operation = this->m_Operation;
        (pTarget->*operation)(*pEndpoint);
        if (auto* pDisconnect = dynamic_cast<Core::IDisconnect*>(pTarget))
            this->ArmGuard([pDisconnect] { pDisconnect->Disconnect(); });
        return true;
    }
};

// Connects an endpoint found by id under a name (the id when no name is given). With a
// release operation, the removal of the id calls it with the name and the endpoint while the
// endpoint still lives; without one the target lets go of a removed object itself.
template <class Target, class Endpoint>
class TConnectByRefWithIdCommand : public TConnectCommandBase<Target, void (Target::*)(const char*, Endpoint&)>
{
public:
    using Operation = void (Target::*)(const char*, Endpoint&);
    using Release = void (Target::*)(const char*, const Endpoint&);

    TConnectByRefWithIdCommand(IAppObjectsDictionary* pRegistry, Target* pTarget, Operation operation,
                               const char* pId, const char* pName, Release release = nullptr)
        : TConnectCommandBase<Target, Operation>(pRegistry, pTarget, operation, pId)
        , m_Name(pName)
        , m_bHasName(pName != nullptr)
        , m_Release(release)
    {
    }

    bool Execute() override
    {
        Endpoint* pEndpoint = this->template Find<Endpoint>();
        if (!pEndpoint)
            return false;
        Target* pTarget = this->m_pTarget;
        const Operation operation = this->m_Operation;
        const char* pName = m_bHasName ? m_Name.GetString() : this->GetId();
        (pTarget->*operation)(pName, *pEndpoint);
        if (const Release release = m_Release)
        {
            Core::CCharString name(pName);
            this->ArmGuard([pTarget, release, name, pEndpoint] { (pTarget->*release)(name.GetString(), *pEndpoint); });
        }
        return true;
    }

private:
    Core::CCharString m_Name;
    bool m_bHasName;
    Release m_Release;
};

} // namespace Vantry::AppEngine
