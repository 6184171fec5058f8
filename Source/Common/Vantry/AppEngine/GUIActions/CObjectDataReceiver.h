#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/IClipboardDataReceiver.h"

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::AppEngine::GUIActions {

// Reads clipboard or dropped data of one format into a model object (not owned): plain text
// ("system::text", into strings and params), a file URL ("system::filepath", into strings) or
// an object-clipboard entry of the target's data type. The write is one gesture of the target,
// with the model's "alive" param lowered meanwhile.
class CObjectDataReceiver : public virtual GUI::IClipboardDataReceiver, public virtual Core::IDisconnect
{
public:
    // Null texts count as empty.
    CObjectDataReceiver(const char* pContext, const char* pApplicativeType);
    CObjectDataReceiver(const CObjectDataReceiver&) = delete;
    CObjectDataReceiver& operator=(const CObjectDataReceiver&) = delete;

    // A new iterator over the one format name (the caller deletes it).
    virtual Containers::IConstValueIterator<const char*>* CreateFormatsIterator() const;
    // The clipboard holds data of the format; the target's kind plays no part.
    virtual bool CanReceive(System::IClipboard& clipboard);
    virtual bool Receive(System::IClipboard& clipboard);
    ~CObjectDataReceiver() override = default;
    // Recomputes the format name.
    virtual void SetTarget(Runtime::IDynamicObject* pTarget);
    virtual void ClearTarget();

    // Not owned; may be null.
    void SetAliveParam(DataModel::Objects::ICaptureParam* pAlive) { m_pAlive = pAlive; }
    const char* GetFormatName() const { return m_FormatName.GetString(); }
    Runtime::IDynamicObject* GetTarget() const { return m_pTarget; }

    Containers::IConstValueIterator<const char*>* GetFormats() const override { return CreateFormatsIterator(); }
    bool CanLoadData(System::IClipboard& clipboard) override { return CanReceive(clipboard); }
    bool LoadData(System::IClipboard& clipboard) override { return Receive(clipboard); }
    void Disconnect() override { ClearTarget(); }

private:
    bool ReceiveText(System::IClipboard& clipboard);
    bool ReceiveFilePath(System::IClipboard& clipboard);
    bool ReceiveObject(System::IClipboard& clipboard);

    Core::CCharString m_Context;
    Core::CCharString m_ApplicativeType;
    DataModel::Objects::ICaptureParam* m_pAlive = nullptr;
    Runtime::IDynamicObject* m_pTarget = nullptr;
    Core::CCharString m_FormatName;
};

} // namespace Vantry::AppEngine::GUIActions
