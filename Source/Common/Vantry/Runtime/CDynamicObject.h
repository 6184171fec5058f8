#pragma once

#include "Vantry/Core/TOwnership.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Vantry::Runtime {

// The general dynamic object: a map from interface id (a copy owned by the map, or a type's
// own id) to the interface's implementation, with an ownership holder (owned by the map)
// when the implementation is owned. An object has a
// handful of interfaces and is asked for most of them by every reader, so the map is a
// vector sorted by id: a query compares the ids' leading bytes as one integer (the text only
// when those are equal) instead of hashing the id. Not thread-safe: it belongs to the thread
// of its owner.
class CDynamicObject : public virtual IDynamicObject
{
public:
    CDynamicObject();
    // Room for the expected number of interfaces (at least 4).
    explicit CDynamicObject(int expectedInterfaces);
    // Deletes every holder, so every owned implementation, the last added first.
    ~CDynamicObject() override;

    CDynamicObject(const CDynamicObject&) = delete;
    CDynamicObject& operator=(const CDynamicObject&) = delete;

    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;

    // Stores the holder under the id and takes it over. A null holder, a null or empty id,
    // or an id already present is refused: the holder is deleted at once (releasing its
    // object when it owned it) and the result is false. A holder of a const T answers
    // only QueryConstInterface.
    template <class T>
    bool AddInterface(Core::TOwnership<T>* pHolder, const char* pInterfaceId)
    {
        if (!pHolder)
            return false;
        const T* pConst = pHolder->Get();
        void* pMutable = nullptr;
        if constexpr (!std::is_const_v<T>)
            pMutable = static_cast<void*>(pHolder->Get());
        return Insert(pHolder, pMutable, static_cast<const void*>(pConst), pInterfaceId);
    }

    // The same with the implementation and the given ownership; a borrowed implementation
    // needs no holder.
    template <class T>
    bool AddInterface(T* pImplementation, int owned, const char* pInterfaceId)
    {
        return Add(pImplementation, owned, pInterfaceId, true);
    }

    // The same under the id of the interface's TTypeInfo, which lives as long as the
    // program and is kept without a copy.
    template <class I>
    bool AddInterfaceOf(I* pImplementation, int owned)
    {
        return Add(pImplementation, owned, TTypeInfo<I>::Id(), false);
    }

    int GetInterfacesCount() const;

private:
    struct SInterface
    {
        // The id's first eight bytes, big-endian and zero-padded: ordered as the texts are.
        std::uint64_t key;
        const char* pId;
        // Null for a borrowed implementation.
        Core::IVoid* pHolder;
        void* pMutable;
        const void* pConst;
        int added;
        bool ownsId;
    };

    template <class T>
    bool Add(T* pImplementation, int owned, const char* pInterfaceId, bool copyId)
    {
        void* pMutable = nullptr;
        if constexpr (!std::is_const_v<T>)
            pMutable = static_cast<void*>(pImplementation);
        Core::IVoid* pHolder = owned ? new Core::TOwnership<T>(pImplementation, 1) : nullptr;
        return Insert(pHolder, pMutable, static_cast<const void*>(pImplementation), pInterfaceId, copyId);
    }
    // Takes the holder (null: nothing to release) over; copies the id when asked.
    bool Insert(Core::IVoid* pHolder, void* pMutable, const void* pConst, const char* pInterfaceId,
                bool copyId = true);
    // The first interface whose id is not before the given one; key holds that id's first bytes.
    std::vector<SInterface>::const_iterator LowerBound(std::uint64_t key, const char* pInterfaceId) const;
    const SInterface* Find(const char* pInterfaceId) const;

    std::vector<SInterface> m_interfaces; // sorted by id
};

} // namespace Vantry::Runtime
