#pragma once

#include "Vantry/Runtime/IDynamicObject.h"

namespace VantryTests {

// Counts the deletions of the objects bound to it.
struct SDeletions
{
    int count = 0;
};

class ITracked
{
public:
    virtual int GetTag() const = 0;
    virtual ~ITracked() = default;
};

class CTracked : public virtual ITracked
{
public:
    CTracked(SDeletions& deletions, int tag) : m_deletions(deletions), m_tag(tag) {}
    ~CTracked() override { ++m_deletions.count; }
    int GetTag() const override { return m_tag; }

private:
    SDeletions& m_deletions;
    int m_tag;
};

// A dynamic object that answers no interface and counts its deletion.
class CTrackedDynamicObject : public virtual Vantry::Runtime::IDynamicObject
{
public:
    explicit CTrackedDynamicObject(SDeletions& deletions) : m_deletions(deletions) {}
    ~CTrackedDynamicObject() override { ++m_deletions.count; }
    void* QueryInterface(const char*) override { return nullptr; }
    const void* QueryConstInterface(const char*) const override { return nullptr; }

private:
    SDeletions& m_deletions;
};

} // namespace VantryTests
