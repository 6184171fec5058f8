#pragma once

namespace Vantry::Core {

// Holder policy of the reference-counted items: keeps a pointer and deletes the object
// through its virtual destructor when destroyed. Null is allowed and deletes nothing.
template <class X>
class OwnedPtr
{
public:
    using Pointer = X*;

    explicit OwnedPtr(X* pObject = nullptr) : m_pObject(pObject) {}
    ~OwnedPtr() { delete m_pObject; }

    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;

    X* Get() const { return m_pObject; }

private:
    X* m_pObject;
};

} // namespace Vantry::Core
