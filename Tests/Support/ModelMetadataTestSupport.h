/*
 * Serves named params, strings and external objects to code under test as a clonable metadata
 * factory held in memory. The Add methods store items in order and return the object itself, so
 * calls can be chained; Create looks an item up by name and asks its serializer, or the external
 * object, for the wanted interface. Clone gives the copy params and strings of its own but shares
 * the counts, so a test that keeps the original also sees what was taken from its clones and given
 * back. Lookups go through Find, where the first item of a name wins.
 */
#pragma once

#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace VantryTest {

// Counts the items a test metadata handed out and took back, across its clones.
struct SMetadataItemCounts
{
    int created = 0;
    int released = 0;
    // Zero once each counted Create has its Release: 3 created and 1 released leave 2. Negative
    // when more came back than was handed out.
    int Outstanding() const { return created - released; }
};

// A metadata set of plain param and string items, each wrapped by the model value
// serializer factory: Create answers the item's interface by id, Release takes it back and
// counts. Other named objects (file loaders) can be added as dynamic objects, not owned.
// Params keep any value (NaN included); their default is the value they were added with.
class CTestModelMetadata : public virtual Vantry::Runtime::IClonableNamedObjectsFactory
{
public:
    using ParamItem = Vantry::DataModel::Objects::CCaptureParamBase;
    using StringItem = Vantry::DataModel::Objects::CCaptureString;

    // By default each new metadata gets fresh counts; pass the same counts to several to add them
    // up together.
    explicit CTestModelMetadata(std::shared_ptr<SMetadataItemCounts> pCounts = std::make_shared<SMetadataItemCounts>())
        : m_pCounts(std::move(pCounts))
    {
    }
    // Rebuilds the items through the Add methods instead of copying them, because a serializer
    // points at the one param or string it was made for and the copy needs its own pair.
    CTestModelMetadata(const CTestModelMetadata& other) : IClonableNamedObjectsFactory(), m_pCounts(other.m_pCounts)
    {
        for (const auto& pItem : other.m_items)
        {
            // Value and default are carried over separately: a param added with 0.5 and since set
            // to 0.8 is cloned with value 0.8 and default 0.5. An external object is shared by
            // pointer, so it must outlive the original and the clones.
            if (pItem->pParam)
                AddParam(pItem->name.c_str(), pItem->pParam->GetValue(), pItem->pParam->GetInfo().GetDefault());
            else if (pItem->pString)
                AddString(pItem->name.c_str(), pItem->pString->GetValue(), pItem->pString->GetInfo().GetDefaultText());
            else
                AddObject(pItem->name.c_str(), pItem->pExternal);
        }
    }
    CTestModelMetadata& operator=(const CTestModelMetadata&) = delete;
    ~CTestModelMetadata() override = default;

    CTestModelMetadata& AddParam(const char* pName, double value)
    {
        return AddParam(pName, value, value);
    }

    CTestModelMetadata& AddParam(const char* pName, double value, double defaultValue)
    {
        auto pItem = std::make_unique<SItem>(pName);
        pItem->pParam = std::make_unique<ParamItem>();
        auto& info = pItem->pParam->GetDescription();
        // The lower bound is the negated max(), since min() of a double is the smallest positive
        // normal number, not the most negative one.
        info.SetMin(-std::numeric_limits<double>::max());
        info.SetMax(std::numeric_limits<double>::max());
        info.SetDefault(defaultValue);
        pItem->pParam->SetValue(value);
        // The serializer gets the raw pointer while pItem->pParam keeps the param alive.
        pItem->pDynamic.reset(Factory().CreateParamDeSerializer(pItem->pParam.get(), false));
        m_items.push_back(std::move(pItem));
        return *this;
    }

    CTestModelMetadata& AddString(const char* pName, const char* pText, const char* pDefault = "")
    {
        auto pItem = std::make_unique<SItem>(pName);
        pItem->pString = std::make_unique<StringItem>(pText);
        pItem->pString->GetDescription().SetDefaultText(pDefault);
        pItem->pDynamic.reset(Factory().CreateStringDeSerializer(pItem->pString.get(), false));
        m_items.push_back(std::move(pItem));
        return *this;
    }

    // A null object is accepted: its name is listed, but Create answers null for it.
    CTestModelMetadata& AddObject(const char* pName, Vantry::Runtime::IDynamicObject* pObject)
    {
        auto pItem = std::make_unique<SItem>(pName);
        pItem->pExternal = pObject;
        m_items.push_back(std::move(pItem));
        return *this;
    }

    // Null, and nothing counted, for an unknown name, an item without an object or an interface id
    // the object does not answer. The object behind the pointer stays with its owner.
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        const SItem* pItem = Find(pName);
        if (pItem == nullptr)
            return nullptr;
        Vantry::Runtime::IDynamicObject* pObject = pItem->pDynamic ? pItem->pDynamic.get() : pItem->pExternal;
        void* pInterface = pObject != nullptr ? pObject->QueryInterface(pInterfaceId) : nullptr;
        if (pInterface != nullptr)
            ++m_pCounts->created;
        return pInterface;
    }

    // Frees nothing, since the items live as long as the metadata; it only counts. Null is refused
    // and not counted.
    bool Release(void* pObject, const char*) const override
    {
        if (pObject == nullptr)
            return false;
        ++m_pCounts->released;
        return true;
    }

    // The caller owns the iterator, which reads m_items in place and so must not outlive this
    // metadata.
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        return new CNamesIterator(m_items);
    }

    IClonableNamedObjectsFactory* Clone() const override { return new CTestModelMetadata(*this); }

    // Null for an unknown name and also for an item of another kind. The param is the live one its
    // serializer wraps, so a test can look at what was written through it.
    ParamItem* Param(const char* pName) const
    {
        const SItem* pItem = Find(pName);
        return pItem != nullptr ? pItem->pParam.get() : nullptr;
    }

    StringItem* String(const char* pName) const
    {
        const SItem* pItem = Find(pName);
        return pItem != nullptr ? pItem->pString.get() : nullptr;
    }

    const SMetadataItemCounts& GetCounts() const { return *m_pCounts; }

private:
    // One factory for all metadata, made at the first Add of a param or string.
    static const Vantry::DataModel::ModelValueSerializerFactory& Factory()
    {
        static const Vantry::DataModel::ModelValueSerializerFactory s_factory;
        return s_factory;
    }

    // At most one of pParam, pString and pExternal is set, and the copy constructor tells the kind
    // by which one it is; pDynamic goes with the first two only.
    struct SItem
    {
        explicit SItem(const char* pName) : name(pName) {}
        std::string name;
        std::unique_ptr<ParamItem> pParam;
        std::unique_ptr<StringItem> pString;
        // Declared last: destroyed first, before the objects it wraps.
        std::unique_ptr<Vantry::Runtime::IDynamicObject> pDynamic;
        Vantry::Runtime::IDynamicObject* pExternal = nullptr;
    };

    // Stands on the first item even without Begin. GetValue may be called only while IsEnd is
    // false; Close moves to the end.
    class CNamesIterator : public Vantry::Containers::IConstValueIterator<const char*>
    {
    public:
        explicit CNamesIterator(const std::vector<std::unique_ptr<SItem>>& items) : m_items(items) {}
        bool IsEnd() const override { return m_index >= m_items.size(); }
        void Close() override { m_index = m_items.size(); }
        void Begin() override { m_index = 0; }
        void Next() override { ++m_index; }
        const char* GetValue() const override { return m_items[m_index]->name.c_str(); }

    private:
        const std::vector<std::unique_ptr<SItem>>& m_items;
        std::size_t m_index = 0;
    };

    const SItem* Find(const char* pName) const
    {
        for (const auto& pItem : m_items)
        {
            // The null check comes first, as comparing a std::string with a null pointer is
            // undefined.
            if (pName != nullptr && pItem->name == pName)
                return pItem.get();
        }
        return nullptr;
    }

    std::shared_ptr<SMetadataItemCounts> m_pCounts;
    // Held by pointer so that an item stays put when the vector grows; the name texts given out by
    // the iterator would otherwise move with it.
    std::vector<std::unique_ptr<SItem>> m_items;
};

} // namespace VantryTest
