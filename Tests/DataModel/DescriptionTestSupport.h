#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"

namespace VantryTest {

// Counts the live metadata sets bound to it.
struct SMetadataCount
{
    int live = 0;
};

// A metadata set that makes nothing; it counts its instances and keeps a tag through clones.
class CTestMetadata : public virtual Vantry::Runtime::IClonableNamedObjectsFactory
{
public:
    CTestMetadata(SMetadataCount& count, int tag) : m_count(count), m_tag(tag) { ++m_count.live; }
    CTestMetadata(const CTestMetadata& other) : IClonableNamedObjectsFactory(), m_count(other.m_count), m_tag(other.m_tag)
    {
        ++m_count.live;
    }
    CTestMetadata& operator=(const CTestMetadata&) = delete;
    ~CTestMetadata() override { --m_count.live; }

    void* Create(const char*, const char*, void*) const override { return nullptr; }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }
    IClonableNamedObjectsFactory* Clone() const override { return new CTestMetadata(*this); }

    int GetTag() const { return m_tag; }

private:
    SMetadataCount& m_count;
    int m_tag;
};

inline int TagOf(const Vantry::Runtime::IClonableNamedObjectsFactory* pMetadata)
{
    const auto* pTest = dynamic_cast<const CTestMetadata*>(pMetadata);
    return pTest ? pTest->GetTag() : -1;
}

// Counts the notifications of one provider for its own lifetime.
class CNotificationCounter : public Vantry::Core::ICommand
{
public:
    explicit CNotificationCounter(Vantry::Core::IEventProvider& provider) : m_provider(provider)
    {
        m_provider.AddListener(this);
    }
    ~CNotificationCounter() override { m_provider.RemoveAllListeners(this); }
    CNotificationCounter(const CNotificationCounter&) = delete;
    CNotificationCounter& operator=(const CNotificationCounter&) = delete;

    void Execute() override { ++m_count; }
    // The notifications since the last call.
    int Take()
    {
        const int count = m_count;
        m_count = 0;
        return count;
    }

private:
    Vantry::Core::IEventProvider& m_provider;
    int m_count = 0;
};

} // namespace VantryTest
