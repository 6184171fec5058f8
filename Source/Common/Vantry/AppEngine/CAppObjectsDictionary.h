#pragma once

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

namespace Vantry::AppEngine {

// A dictionary of named dynamic objects that refuses an id already taken and writes the
// refusal to its message log, when it has one. Used on one thread.
class CAppObjectsDictionary : public virtual IAppObjectsDictionary
{
public:
    // The log (not owned) may be null.
    explicit CAppObjectsDictionary(Core::IMessageLog* pLog = nullptr);
    // Clears first, so every entry is announced while the dictionary is whole.
    ~CAppObjectsDictionary() override;

    CAppObjectsDictionary(const CAppObjectsDictionary&) = delete;
    CAppObjectsDictionary& operator=(const CAppObjectsDictionary&) = delete;

    Runtime::IDynamicObject* FindObject(const char* pName) const override;
    Containers::IIterator<Runtime::IDynamicObject>* CreateIterator() const override;
    Containers::IConstIterator<Runtime::IDynamicObject>* CreateConstIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateNameIterator() const override;
    EventProvider& GetAddedEvent() override;
    EventProvider& GetRemovedEvent() override;

    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override;
    Core::IMessageLog* GetMessageLog() const override;

    void Clear() override;
    // A refused id (taken, null or empty) is logged as an error; an object offered as owned
    // is then deleted.
    bool Add(const char* pName, Runtime::IDynamicObject* pObject, bool owned) override;
    Runtime::IDynamicObject* Detach(const char* pName, int& owned) override;
    void Remove(const char* pName) override;

    int GetCount() const { return m_entries.GetCount(); }

private:
    Runtime::CDynamicObjectsDictionary m_entries;
    Core::IMessageLog* m_pLog;
};

} // namespace Vantry::AppEngine
