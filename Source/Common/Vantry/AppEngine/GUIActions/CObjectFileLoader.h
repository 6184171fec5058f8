#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::AppEngine::GUIActions {

// Reads an object file into a model object (not owned): through the object's own file loader
// when it has one that succeeds, else as an XML object file whose "applicative_type" and
// "data_type", when present, must match. The read is one gesture of the target, with the
// model's "alive" param lowered meanwhile.
class CObjectFileLoader : public virtual Core::IDisconnect
{
public:
    // Null texts count as empty.
    CObjectFileLoader(const char* pApplicativeType, const char* pContext);
    CObjectFileLoader(const CObjectFileLoader&) = delete;
    CObjectFileLoader& operator=(const CObjectFileLoader&) = delete;
    ~CObjectFileLoader() override = default;

    void SetTarget(Runtime::IDynamicObject* pTarget) { m_pTarget = pTarget; }
    // Not owned; may be null.
    void SetAliveParam(DataModel::Objects::ICaptureParam* pAlive) { m_pAlive = pAlive; }
    bool LoadFile(const char* pPath);
    // Forgets the target and the alive param.
    void Disconnect() override;

    Runtime::IDynamicObject* GetTarget() const { return m_pTarget; }

private:
    Core::CCharString m_ApplicativeType;
    Core::CCharString m_Context;
    Runtime::IDynamicObject* m_pTarget = nullptr;
    DataModel::Objects::ICaptureParam* m_pAlive = nullptr;
};

} // namespace Vantry::AppEngine::GUIActions
