#include "Vantry/Serialization/CIncrementalMemDataObject.h"

#include "Vantry/Serialization/CIncrementalDataBuffer.h"
#include "Vantry/Serialization/CSharedDataBuffer.h"

#include <memory>
#include <utility>
#include <vector>

namespace Vantry::Serialization {

namespace {

bool IsStorableName(const char* name)
{
    return name != nullptr && *name != '\0';
}

} // namespace

CIncrementalMemDataObject::CIncrementalMemDataObject(const CIncrementalMemDataObject* pBase, bool incremental,
                                                     const Containers::IConstNamedAttributes* pContext)
    : m_pBase(pBase), m_unchanged(pBase != nullptr), m_incremental(incremental), m_pContext(pContext)
{
}

CIncrementalMemDataObject::CIncrementalMemDataObject(const Containers::IConstNamedAttributes* pContext)
    : CIncrementalMemDataObject(nullptr, false, pContext)
{
}

CIncrementalMemDataObject::~CIncrementalMemDataObject()
{
    ReleaseAll();
}

void CIncrementalMemDataObject::ReleaseAll()
{
    for (auto& entry : m_values)
        entry.second->ReleaseShare();
    m_values.clear();
}

CSharedDataBuffer* CIncrementalMemDataObject::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : it->second;
}

const CSharedDataBuffer* CIncrementalMemDataObject::GetCell(const char* name) const
{
    return Find(name);
}

void CIncrementalMemDataObject::Put(const char* name, CSharedDataBuffer* pCell)
{
    const auto [it, inserted] = m_values.try_emplace(name, pCell);
    if (!inserted)
    {
        it->second->ReleaseShare();
        it->second = pCell;
    }
}

bool CIncrementalMemDataObject::IsIncremental() const
{
    return m_incremental;
}

bool CIncrementalMemDataObject::ReadBool(const char* name, bool& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadBool(value);
}

bool CIncrementalMemDataObject::ReadInt32(const char* name, int32_t& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadInt32(value);
}

bool CIncrementalMemDataObject::ReadInt64(const char* name, int64_t& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadInt64(value);
}

bool CIncrementalMemDataObject::ReadFloat32(const char* name, float& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadFloat32(value);
}

bool CIncrementalMemDataObject::ReadFloat64(const char* name, double& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadFloat64(value);
}

bool CIncrementalMemDataObject::ReadString(const char* name, char*& text)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadString(text);
}

bool CIncrementalMemDataObject::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadData(data, size);
}

bool CIncrementalMemDataObject::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadData(data, size);
}

bool CIncrementalMemDataObject::ReadObject(const char* name, IDeSerialize& object)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadObject(object);
}

bool CIncrementalMemDataObject::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadDataInto(buffer, size);
}

const Containers::IConstNamedAttributes* CIncrementalMemDataObject::GetContext() const
{
    return m_pContext;
}

bool CIncrementalMemDataObject::Exists(const char* name) const
{
    return Find(name) != nullptr;
}

template <class TEquals, class TWrite>
bool CIncrementalMemDataObject::WriteValue(const char* name, TEquals equals, TWrite write)
{
    Remove(name);
    if (!IsStorableName(name))
        return false;
    CSharedDataBuffer* pBaseCell = m_pBase != nullptr ? m_pBase->Find(name) : nullptr;
    if (pBaseCell != nullptr && equals(pBaseCell->GetBuffer()))
    {
        Put(name, pBaseCell->AddShare());
        return true;
    }
    m_unchanged = false;
    auto* pCell = new CSharedDataBuffer(0, m_pContext);
    write(pCell->GetBuffer());
    Put(name, pCell);
    return true;
}

template <class T>
bool CIncrementalMemDataObject::WriteNumber(const char* name, const T& value, Equals<T> equals, Write<T> write)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return (cell.*equals)(value); },
        [&](CIncrementalDataBuffer& cell) { (cell.*write)(value); });
}

bool CIncrementalMemDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsBool, &CIncrementalDataBuffer::WriteBool);
}

bool CIncrementalMemDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsInt32, &CIncrementalDataBuffer::WriteInt32);
}

bool CIncrementalMemDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsInt64, &CIncrementalDataBuffer::WriteInt64);
}

bool CIncrementalMemDataObject::WriteFloat32(const char* name, const float& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsFloat32, &CIncrementalDataBuffer::WriteFloat32);
}

bool CIncrementalMemDataObject::WriteFloat64(const char* name, const double& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsFloat64, &CIncrementalDataBuffer::WriteFloat64);
}

bool CIncrementalMemDataObject::WriteString(const char* name, const char* text)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsString(text); },
        [&](CIncrementalDataBuffer& cell) { cell.WriteString(text); });
}

bool CIncrementalMemDataObject::WriteData(const char* name, const void* data, size_t size)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsData(data, size); },
        [&](CIncrementalDataBuffer& cell) { cell.WriteData(data, size); });
}

bool CIncrementalMemDataObject::WriteObject(const char* name, const ISerialize& object)
{
    Remove(name);
    if (!IsStorableName(name))
        return false;
    CSharedDataBuffer* pBaseCell = m_pBase != nullptr ? m_pBase->Find(name) : nullptr;
    auto* pCell = new CSharedDataBuffer(0, m_pContext);
    bool childUnchanged = false;
    const bool result =
        pCell->GetBuffer().WriteObject(object, pBaseCell != nullptr ? &pBaseCell->GetBuffer() : nullptr, childUnchanged);
    m_unchanged = m_unchanged && childUnchanged;
    if (!result)
    {
        pCell->ReleaseShare();
        return false;
    }
    if (childUnchanged)
    {
        // An unchanged child has a base, so the base holds an object cell under the name.
        pCell->ReleaseShare();
        pCell = pBaseCell->AddShare();
    }
    Put(name, pCell);
    return true;
}

bool CIncrementalMemDataObject::Clear()
{
    ReleaseAll();
    m_unchanged = false;
    return true;
}

bool CIncrementalMemDataObject::Remove(const char* name)
{
    if (name != nullptr)
    {
        const auto it = m_values.find(name);
        if (it != m_values.end())
        {
            it->second->ReleaseShare();
            m_values.erase(it);
        }
    }
    return true;
}

void CIncrementalMemDataObject::SetBase(const CIncrementalMemDataObject* pBase)
{
    m_pBase = pBase;
    m_unchanged = false;
    if (pBase != nullptr)
        return;
    // Child objects made here may still point at children of the dropped base. A child
    // without base has no linked descendants, so the walk stops there.
    for (auto& entry : m_values)
    {
        CIncrementalMemDataObject* pChild = entry.second->GetBuffer().GetChild();
        if (pChild != nullptr && pChild->m_pBase != nullptr)
            pChild->SetBase(nullptr);
    }
}

void CIncrementalMemDataObject::ResetUnchanged()
{
    m_unchanged = m_pBase != nullptr;
}

bool CIncrementalMemDataObject::IsUnchanged() const
{
    // A snapshot that dropped values the base holds has changed too.
    return m_unchanged && m_pBase != nullptr && m_values.size() == m_pBase->m_values.size();
}

bool CIncrementalMemDataObject::DiffSnapshots(const CIncrementalMemDataObject& from,
                                              const CIncrementalMemDataObject& to, CIncrementalMemDataObject& out)
{
    if (to.m_pBase != &from && from.m_pBase != &to)
        return false;
    bool complete = true;
    size_t held = 0;
    std::vector<std::pair<const char*, CSharedDataBuffer*>> shared;
    for (const auto& [name, pCell] : to.m_values)
    {
        const CSharedDataBuffer* pFromCell = from.Find(name.GetString());
        if (pFromCell != nullptr)
            ++held;
        if (pFromCell == pCell)
        {
            shared.emplace_back(name.GetString(), pCell);
            complete = false;
            continue;
        }
        const CIncrementalMemDataObject* pToChild = pCell->GetBuffer().GetChild();
        const CIncrementalMemDataObject* pFromChild = pFromCell != nullptr ? pFromCell->GetBuffer().GetChild() : nullptr;
        if (pToChild != nullptr && pFromChild != nullptr)
        {
            auto pChildDiff = std::make_unique<CIncrementalMemDataObject>(out.m_pContext);
            // Children that are not neighbours take the complete child below.
            if (DiffSnapshots(*pFromChild, *pToChild, *pChildDiff))
            {
                if (pChildDiff->IsIncremental())
                    complete = false;
                auto* pDiffCell = new CSharedDataBuffer(0, pChildDiff->m_pContext);
                pDiffCell->GetBuffer().Attach(pChildDiff.release(), CIncrementalDataBuffer::kChildLength, eDataBufferObject);
                out.Put(name.GetString(), pDiffCell);
                continue;
            }
        }
        out.Put(name.GetString(), pCell->AddShare());
    }
    // A name that from holds and to lacks is reset only by a complete difference.
    if (held < from.m_values.size())
    {
        for (const auto& [name, pCell] : shared)
            out.Put(name, pCell->AddShare());
        complete = true;
    }
    out.m_incremental = !complete;
    return true;
}

} // namespace Vantry::Serialization
