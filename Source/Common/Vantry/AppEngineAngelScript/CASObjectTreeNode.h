#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstring>
#include <map>
#include <memory>

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::AppEngineAngelScript {

// Orders names byte by byte.
struct SByteWiseLess
{
    bool operator()(const Core::CCharString& a, const Core::CCharString& b) const
    {
        return std::strcmp(a.GetString(), b.GetString()) < 0;
    }
};

// One node of the tree of identifiers: "eq.band.gain" gives the members eq, band and gain;
// "bands[3].gain" the member bands, its item [3] and the item's member gain.
class CASObjectTreeNode
{
public:
    using Children = std::map<Core::CCharString, std::unique_ptr<CASObjectTreeNode>, SByteWiseLess>;
    // The class name recorded for a path, or null.
    using ClassLookup = const char* (*)(const void* pContext, const char* pPath);

    CASObjectTreeNode() = default;
    CASObjectTreeNode(const CASObjectTreeNode&) = delete;
    CASObjectTreeNode& operator=(const CASObjectTreeNode&) = delete;

    // A root node, standing for the global scope.
    static std::unique_ptr<CASObjectTreeNode> MakeRoot();

    // Adds the identifier's nodes and gives the last one the object; an empty piece or a
    // malformed item key ends the walk and no node gets the object (false).
    bool AddEntry(const char* pId, Runtime::IDynamicObject* pObject, ClassLookup classLookup,
                  const void* pClassContext);

    const Children& GetMembers() const { return m_members; }
    const Children& GetItems() const { return m_items; }
    Runtime::IDynamicObject* GetObject() const { return m_pObject; }
    const Core::CCharString& GetPath() const { return m_path; }
    const Core::CCharString& GetClassName() const { return m_className; }
    bool IsRoot() const { return m_bRoot; }

private:
    Children m_members;
    Children m_items;
    Runtime::IDynamicObject* m_pObject = nullptr;
    Core::CCharString m_path;
    Core::CCharString m_className;
    bool m_bRoot = false;
};

} // namespace Vantry::AppEngineAngelScript
