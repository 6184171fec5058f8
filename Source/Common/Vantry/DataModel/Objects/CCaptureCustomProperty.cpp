/*
 * Passes a clone of each written value through an initialiser, which is created at the first write
 * and reused afterwards.
 */
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"

namespace Vantry::DataModel::Objects {

CCaptureCustomProperty::CCaptureCustomProperty(ICustomPropertyInitFactory* pInitFactory)
    : m_pInitFactory(pInitFactory)
{
}

CCaptureCustomProperty::~CCaptureCustomProperty() = default;

void CCaptureCustomProperty::StoreValue(const IDynamicPropertyValue& value)
{
    // If the factory returns null, m_pInit stays empty and the next write asks again.
    if (m_pInitFactory != nullptr && !m_pInit)
    {
        m_pInit.reset(m_pInitFactory->Create());
        if (m_pInit)
            m_pInit->Connect(GetInfo());
    }
    if (!m_pInit)
    {
        CCaptureCustomPropertyBase::StoreValue(value);
        return;
    }
    IDynamicPropertyValue* pClone = value.Clone();
    // Runs before Attach, so the holder receives the value already initialised.
    m_pInit->Execute(pClone);
    GetValueHolder().Attach(pClone, true);
}

} // namespace Vantry::DataModel::Objects
