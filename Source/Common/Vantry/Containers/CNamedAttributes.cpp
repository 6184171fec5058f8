/*
 * Keeps name-to-text pairs in a hash map and hands out pointers and iterators into it. Copy
 * construction from the same class copies the map directly; the other copies go through CopyFrom,
 * which walks the source's names and stores each pair with SetValue. A change of the set can leave
 * texts and iterators obtained earlier dangling.
 */
#include "Vantry/Containers/CNamedAttributes.h"

#include "Vantry/Containers/TStdConstValueIterator.h"

#include <memory>

namespace Vantry::Containers {

namespace {

// Picks the text out of a map entry; without it the iterator hands out the names.
struct CTextAccess
{
    template <class Entry>
    const char* operator()(const Entry& entry) const
    {
        return entry.second.GetString();
    }
};

} // namespace

CNamedAttributes::CNamedAttributes(const CNamedAttributes& other) : m_attributes(other.m_attributes)
{
}

CNamedAttributes::CNamedAttributes(const IConstNamedAttributes& other)
{
    CopyFrom(other);
}

CNamedAttributes& CNamedAttributes::operator=(const CNamedAttributes& other)
{
    Assign(other);
    return *this;
}

const char* CNamedAttributes::GetValue(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : it->second.GetString();
}

IConstValueIterator<const char*>* CNamedAttributes::CreateNamesIterator() const
{
    return new TStdConstValueIterator<const char*, Map>(&m_attributes);
}

IConstValueIterator<const char*>* CNamedAttributes::CreateValuesIterator() const
{
    return new TStdConstValueIterator<const char*, Map, CTextAccess>(&m_attributes);
}

void CNamedAttributes::SetValue(const char* name, const char* text)
{
    if (name == nullptr || *name == '\0')
        return;
    // An existing name keeps its entry and only its text is replaced.
    const auto it = m_attributes.find(name);
    if (it != m_attributes.end())
        it->second = text;
    else
        m_attributes.emplace(Core::CCharString(name), Core::CCharString(text));
}

void CNamedAttributes::Remove(const char* name)
{
    if (name == nullptr)
        return;
    const auto it = m_attributes.find(name);
    if (it != m_attributes.end())
        m_attributes.erase(it);
}

void CNamedAttributes::Clear()
{
    m_attributes.clear();
}

int CNamedAttributes::GetCount() const
{
    return static_cast<int>(m_attributes.size());
}

void CNamedAttributes::Assign(const CNamedAttributes& other)
{
    CopyFrom(other);
}

void CNamedAttributes::CopyFrom(const IConstNamedAttributes& other)
{
    // Copying a set onto itself must stop here, since Clear would empty the source before it is
    // read.
    if (&other == static_cast<const IConstNamedAttributes*>(this))
        return;
    Clear();
    std::unique_ptr<IConstValueIterator<const char*>> names(other.CreateNamesIterator());
    // The old pairs are already gone, so a source that gives no iterator leaves this set empty.
    if (!names)
        return;
    for (names->Begin(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        SetValue(name, other.GetValue(name));
    }
}

} // namespace Vantry::Containers
