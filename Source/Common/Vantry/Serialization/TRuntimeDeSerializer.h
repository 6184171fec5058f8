#pragma once

#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadDataStream.h"

#include <cstring>
#include <type_traits>

namespace Vantry::Serialization {

// Reads a polymorphic object written by CTypeSerializer into a raw pointer member of
// the interface I. An object of the stored class is read in place; another class is
// re-created through the objects factory under I's interface id. The object the member
// held before is never deleted: that is the owner's business.
template <class I>
class TRuntimeDeSerializer : public virtual IDeSerialize
{
public:
    using Object = std::remove_const_t<I>;
    // Run on every object the deserializer creates, before it reads its values.
    using PostCreateCallback = Core::TIArgCommand<Object*>;

    explicit TRuntimeDeSerializer(I** ppTarget = nullptr, PostCreateCallback* pPostCreate = nullptr)
        : m_ppTarget(ppTarget), m_pPostCreate(pPostCreate)
    {
    }
    ~TRuntimeDeSerializer() override = default;

    bool DeSerialize(IReadDataStream& stream) override
    {
        if (m_ppTarget == nullptr)
            return false;
        Object* pObject = const_cast<Object*>(*m_ppTarget);
        const bool result = Read(stream, pObject, m_pPostCreate);
        *m_ppTarget = pObject;
        return result;
    }

    // The reading algorithm over a pointer variable; pObject is left pointing at the
    // object read, or null. Objects nested deeper than kMaxStoredFormDepth fail, pObject
    // unchanged.
    static bool Read(IReadDataStream& stream, Object*& pObject, PostCreateCallback* pPostCreate)
    {
        const CStoredFormDepthGuard depth;
        if (!depth.IsWithinBound())
            return false;
        bool isNull = false;
        const bool isNullRead = stream.ReadBool("isNull", isNull);
        if (isNullRead && isNull)
        {
            pObject = nullptr;
            return true;
        }
        if (!isNullRead && !stream.IsIncremental())
            return false;

        char* type = nullptr;
        if (!stream.ReadString("type", type))
        {
            if (!stream.IsIncremental() || pObject == nullptr)
                return false;
            return DeSerializeTypeContent(stream, *pObject, pObject->GetTypeId());
        }

        const bool result = ReadOfType(stream, pObject, type, pPostCreate);
        delete[] type;
        return result;
    }

private:
    static bool ReadOfType(IReadDataStream& stream, Object*& pObject, const char* type, PostCreateCallback* pPostCreate)
    {
        if (type == nullptr)
            type = "";
        if (pObject != nullptr)
        {
            const char* heldType = pObject->GetTypeId();
            if (heldType != nullptr && std::strcmp(heldType, type) == 0)
                return DeSerializeTypeContent(stream, *pObject, type);
        }

        Object* pNew = static_cast<Object*>(Runtime::CreateObjectByClassId(type, Runtime::TTypeInfo<Object>::Id()));
        if (pNew == nullptr)
        {
            pObject = nullptr;
            return false;
        }
        if (pPostCreate != nullptr)
            pPostCreate->Execute(pNew);
        if (!DeSerializeTypeContent(stream, *pNew, type))
        {
            delete pNew;
            pObject = nullptr;
            return false;
        }
        pObject = pNew;
        return true;
    }

    I** m_ppTarget;
    PostCreateCallback* m_pPostCreate;
};

} // namespace Vantry::Serialization
