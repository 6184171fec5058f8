#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"

namespace Vantry::AppEngine::GUIActions {

// A write into a model object from outside the skin: the object's gesture is begun when it
// offers one, and the model's "alive" param (may be null) is lowered to 0 when it is not 0;
// both are restored when the scope ends, whatever the write did.
class CExternalWriteScope
{
public:
    CExternalWriteScope(Runtime::IDynamicObject& target, DataModel::Objects::ICaptureParam* pAlive)
        : m_pCapture(Runtime::QueryInterfaceAs<Core::ICapture>(&target))
    {
        if (m_pCapture)
            m_pCapture->BeginCapture();
        if (pAlive && pAlive->GetValue() != 0)
        {
            m_pLoweredAlive = pAlive;
            pAlive->SetValue(0);
        }
    }
    ~CExternalWriteScope()
    {
        if (m_pLoweredAlive)
            m_pLoweredAlive->SetValue(1);
        if (m_pCapture)
            m_pCapture->EndCapture();
    }
    CExternalWriteScope(const CExternalWriteScope&) = delete;
    CExternalWriteScope& operator=(const CExternalWriteScope&) = delete;

private:
    Core::ICapture* m_pCapture;
    DataModel::Objects::ICaptureParam* m_pLoweredAlive = nullptr;
};

} // namespace Vantry::AppEngine::GUIActions
