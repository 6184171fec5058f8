#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/SkinModelWrappers.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CAction;
using Vantry::DataModel::Objects::CCaptureCurve;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::CObjectsGroup;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureString;
using Vantry::DataModel::Objects::IConstParamInfo;
using Vantry::Runtime::IConstDynamicObjectsDictionary;
using Ids = std::vector<std::string>;

namespace {

// Records the ids entered in the model's registry, in order.
struct SAddedIds : Vantry::Core::TIArgCommand<IConstDynamicObjectsDictionary::Entry&>
{
    void Execute(IConstDynamicObjectsDictionary::Entry& entry) override { ids.emplace_back(entry.pName); }
    Ids ids;
};

// A metadata set with the entries "locked" (a read-only param) and "empty" (nothing).
class CTestMetadata : public Vantry::Runtime::IClonableNamedObjectsFactory
{
public:
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        if (std::string(pName) == "locked" &&
            std::string(pInterfaceId) == Vantry::Runtime::TTypeInfo<IConstCaptureParam>::Id())
        {
            auto* pParam = new CCaptureParam;
            pParam->GetDescription().SetName("Locked");
            return static_cast<IConstCaptureParam*>(pParam);
        }
        return nullptr;
    }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        struct SNames : Vantry::Containers::IConstValueIterator<const char*>
        {
            bool IsEnd() const override { return i >= 2; }
            void Close() override {}
            void Begin() override { i = 0; }
            void Next() override { ++i; }
            const char* GetValue() const override { return i == 0 ? "empty" : "locked"; }
            int i = 0;
        };
        return new SNames;
    }
    IClonableNamedObjectsFactory* Clone() const override { return new CTestMetadata; }
};

class SkinModelDerived : public ::testing::Test
{
protected:
    SkinModelDerived() { model.GetObjects().GetAddedEvent().AddListener(&added); }
    ~SkinModelDerived() override
    {
        model.Clear();
        model.GetObjects().GetAddedEvent().RemoveAllListeners(&added);
    }

    template <class I>
    I* Find(const std::string& id)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().FindObject(id.c_str()));
    }
    static CCaptureParam* NewParam(const char* pName, double min, double max)
    {
        auto* pParam = new CCaptureParam;
        pParam->GetDescription().SetName(pName);
        pParam->GetDescription().SetMin(min);
        pParam->GetDescription().SetMax(max);
        return pParam;
    }

    SAddedIds added;
    CMemMessageLog messages;
    CSkinModel model{nullptr, nullptr, nullptr, &messages};
};

Ids WithValueChanged(std::initializer_list<const char*> ids)
{
    Ids result;
    for (const char* pId : ids)
    {
        result.emplace_back(pId);
        result.emplace_back(std::string(pId) + ".value_changed");
    }
    return result;
}

Ids Concat(std::initializer_list<Ids> parts)
{
    Ids result;
    for (const Ids& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace

TEST_F(SkinModelDerived, DerivedIdsPerKindInOrder)
{
    const Ids text = Concat({{"p.text_value"}, WithValueChanged({"p.text_value.length", "p.text_value.capturing"}),
                             {"p.text_value.value_changed"}});
    struct SCase
    {
        const char* pForm;
        std::function<bool(CSkinModel&)> add;
        Ids ids;
    };
    const SCase cases[] = {
        {"concrete param", [](CSkinModel& m) { return m.AddConcreteParam("p", new CCaptureParam, nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.BeginCapture", "p.EndCapture", "p.value_changed"}})},
        {"writable param",
         [](CSkinModel& m) { return m.AddParam("p", static_cast<ICaptureParam*>(new CCaptureParam), nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.BeginCapture", "p.EndCapture", "p.value_changed"}})},
        {"read-only param",
         [](CSkinModel& m) { return m.AddConstParam("p", static_cast<IConstCaptureParam*>(new CCaptureParam), nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.value_changed"}})},
        {"read-only string",
         [](CSkinModel& m) { return m.AddConstString("s", static_cast<IConstCaptureString*>(new CCaptureString), nullptr, 1); },
         Concat({{"s"}, WithValueChanged({"s.length", "s.capturing"}), {"s.value_changed"}})},
        {"curve", [](CSkinModel& m) { return m.AddCurve("c", new CCaptureCurve, nullptr, 1); },
         Concat({{"c", "c.x_info", "c.y_info"}, WithValueChanged({"c.capturing"}),
                 {"c.BeginCapture", "c.EndCapture", "c.value_changed"}})},
        {"action", [](CSkinModel& m) { return m.AddAction("a", new CAction, nullptr, 1); },
         Concat({{"a"}, WithValueChanged({"a.running", "a.name"})})},
        {"group", [](CSkinModel& m) { return m.AddGroup("g", new CObjectsGroup, nullptr, 1); },
         Concat({{"g"}, WithValueChanged({"g.capturing"}), {"g.BeginCapture", "g.EndCapture", "g.value_changed"}})},
        {"read-only group",
         [](CSkinModel& m) { return m.AddConstGroup("g", new CObjectsGroup, nullptr, 1); },
         Concat({{"g"}, WithValueChanged({"g.capturing"}), {"g.value_changed"}})},
    };
    for (const SCase& c : cases)
    {
        added.ids.clear();
        EXPECT_TRUE(c.add(model)) << c.pForm;
        EXPECT_EQ(added.ids, c.ids) << c.pForm;
        model.Clear();
    }
    EXPECT_EQ(messages.GetEntriesCount(), 0);
}

TEST_F(SkinModelDerived, FilterFromOneDerivedIdMakesTheObjectAndThatIdOnly)
{
    model.GetReferencedIds().AddId("p.min");
    EXPECT_TRUE(model.AddConcreteParam("p", NewParam("P", 1, 5), &model.GetReferencedIds(), 1));
    EXPECT_EQ(added.ids, (Ids{"p", "p.min"}));
}

TEST_F(SkinModelDerived, IdTakenByADerivedObjectIsRefused)
{
    ASSERT_TRUE(model.AddConcreteParam("p", NewParam("P", 0, 1), nullptr, 1));
    added.ids.clear();
    EXPECT_FALSE(model.AddConcreteParam("p.min", NewParam("Q", 0, 1), nullptr, 1));
    EXPECT_TRUE(added.ids.empty());
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'p.min' : this object identifier already exists, use another identifier.");
}

TEST_F(SkinModelDerived, TakenDerivedIdFailsTheRegistrationAndTheOthersAreStillMade)
{
    ASSERT_TRUE(model.AddConstParam("p.min", static_cast<IConstCaptureParam*>(NewParam("Q", 0, 1)), nullptr, 1));
    EXPECT_FALSE(model.AddConcreteParam("p", NewParam("P", 0, 1), nullptr, 1));
    for (const char* pId : {"p", "p.default", "p.max", "p.min.value_changed", "p.text_value", "p.value_changed"})
        EXPECT_NE(model.GetObjects().FindObject(pId), nullptr) << pId;
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'p.min' : this object identifier already exists, use another identifier.");
}
