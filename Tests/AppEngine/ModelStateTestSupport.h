/*
 * Builds small registries of model objects for tests to save, load or inspect. An Add method
 * allocates an object, fills it, has the factory wrap it, stores the wrapper in the registry under
 * a name and returns a reference to the object itself, so a test can change it directly while the
 * registry works through the wrapper. Collections write to a log kept in their model, which lets a
 * test check the order of count changes across several of them. A group ties two models together,
 * since it refers to objects found in the other model's registry.
 */
#pragma once

#include "DataModel/ModelSerializationTestSupport.h"
#include "Support/CountOnlyCollection.h"

#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <string>
#include <vector>

namespace VantryTest {

// A collection that logs every count it is given.
class CTestCollection : public CCountOnlyCollection
{
public:
    // The starting count goes straight to the base constructor and is not logged: a collection
    // made with 3 and then set to 5 logs just "count 5".
    CTestCollection(int count, std::vector<std::string>& log) : CCountOnlyCollection(count), m_log(log) {}
    void SetCount(int count) override
    {
        CCountOnlyCollection::SetCount(count);
        m_log.push_back("count " + std::to_string(count));
    }

private:
    // Held by reference, so the log must outlive the collection.
    std::vector<std::string>& m_log;
};

// A registry of model objects wrapped as a skin model wraps them; the registry owns them.
class CTestModel
{
public:
    using Factory = Vantry::DataModel::ModelValueSerializerFactory;

    CTestModel() : m_factory(&Vantry::DataModel::CDataModelPersistencyPolicy::GetInstance()) {}

    // A param on [0, 10].
    Vantry::DataModel::Objects::CCaptureParam& AddParam(const char* pName, double defaultValue, double value)
    {
        // Not deleted here, because ownership passes on with the wrapper. The returned reference
        // is good only while the registry keeps the entry.
        auto* pParam = new Vantry::DataModel::Objects::CCaptureParam;
        // The range is set before the default and the value, so that a value such as 7 already
        // lies inside it when it arrives.
        pParam->GetDescription().SetMax(10);
        pParam->GetDescription().SetDefault(defaultValue);
        pParam->SetValue(value);
        registry.Add(pName, m_factory.CreateParamDeSerializer(pParam, true), true);
        return *pParam;
    }

    Vantry::DataModel::Objects::CCaptureString& AddString(const char* pName, const char* pDefault, const char* pText)
    {
        auto* pString = new Vantry::DataModel::Objects::CCaptureString;
        pString->GetDescription().SetDefaultText(pDefault);
        pString->SetValue(pText);
        registry.Add(pName, m_factory.CreateStringDeSerializer(pString, true), true);
        return *pString;
    }

    Vantry::DataModel::Objects::CCaptureCurve& AddCurve(const char* pName, const Vantry::Math::IFunction& value)
    {
        auto* pCurve = new Vantry::DataModel::Objects::CCaptureCurve;
        pCurve->SetValue(value);
        registry.Add(pName, m_factory.CreateCurveDeSerializer(pCurve, true), true);
        return *pCurve;
    }

    Vantry::DataModel::Objects::CCaptureSurface& AddSurface(
        const char* pName, const Vantry::Math::IBinaryFunction& value)
    {
        auto* pSurface = new Vantry::DataModel::Objects::CCaptureSurface;
        pSurface->SetValue(value);
        registry.Add(pName, m_factory.CreateSurfaceDeSerializer(pSurface, true), true);
        return *pSurface;
    }

    Vantry::DataModel::Objects::CCaptureCustomProperty& AddProperty(const char* pName, int a, int b)
    {
        auto* pProperty = new Vantry::DataModel::Objects::CCaptureCustomProperty;
        // The default is fixed at the pair (0, 0), so any other a or b gives a property that
        // differs from its default.
        pProperty->GetDescription().SetDefaultValue(CTestPairValue(0, 0));
        pProperty->SetValue(CTestPairValue(a, b));
        registry.Add(pName, m_factory.CreatePropertyDeSerializer(pProperty, true), true);
        return *pProperty;
    }

    CTestCollection& AddCollection(const char* pName, int count)
    {
        auto* pCollection = new CTestCollection(count, log);
        registry.Add(pName, m_factory.CreateWritableCollectionObject(pCollection, true), true);
        return *pCollection;
    }

    // A group of the members of the other model, which must outlive this one.
    Vantry::DataModel::Objects::CObjectsGroup& AddGroup(const char* pName, CTestModel& members)
    {
        auto* pGroup = new Vantry::DataModel::Objects::CObjectsGroup;
        const std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
            members.registry.CreateNameIterator());
        // Members keep the names they have in the other registry. An empty model gives an empty
        // group.
        for (names->Begin(); !names->IsEnd(); names->Next())
            pGroup->Add(names->GetValue(), members.registry.FindObject(names->GetValue()));
        registry.Add(pName, m_factory.CreateGroupContentDeSerializer(pGroup, true), true);
        return *pGroup;
    }

    // Gives the description a shared metadata set (a clone of the given one) and returns it.
    template <class Object>
    static const Vantry::DataModel::CMTSharedMetadata& SetMetadata(
        Object& object, const Vantry::DataModel::CMTSharedMetadata& metadata)
    {
        object.GetDescription().SetMetadata(&metadata);
        // Reads the set back through the object's info, so the result is what the object holds and
        // not the argument. The reference cast throws std::bad_cast if that is of another type.
        return dynamic_cast<const Vantry::DataModel::CMTSharedMetadata&>(*object.GetInfo().GetMetadata());
    }

    // Declared before the registry and thus destroyed after it, because the collections in the
    // registry hold references to this log.
    std::vector<std::string> log;
    Vantry::Runtime::CDynamicObjectsDictionary registry;

private:
    Factory m_factory;
};

} // namespace VantryTest
