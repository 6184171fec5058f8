#pragma once

#include "Vantry/Core/IDestroy.h"

namespace Vantry::Core {

// Holds one T and deletes it when the adapter is destroyed (a null T is skipped).
// Lets an owner keep objects of any type in one list of IDestroy handles.
template <class T>
class TDestroyAdapter : public virtual IDestroy
{
public:
    explicit TDestroyAdapter(T* pObject) : m_pObject(pObject) {}
    ~TDestroyAdapter() override { delete m_pObject; }

    TDestroyAdapter(const TDestroyAdapter&) = delete;
    TDestroyAdapter& operator=(const TDestroyAdapter&) = delete;

private:
    T* m_pObject;
};

} // namespace Vantry::Core
