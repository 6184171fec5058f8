// Widget state that elements publish as model params: the pushed state, 3D object attributes
// and the draw style.

#include "SkinUIHandlerTestSupport.h"

#include "AttributesTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"

#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/I3DObject.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using SkinUIHandlerTest::CHandlerFixture;
namespace WidgetStateObjects = Vantry::DataModel::Objects;
namespace WidgetStateWidgets = Vantry::DataModel::GUIWidgets;

// Notes what the readers set.
class CWidgetStateFake3DObject : public WidgetStateWidgets::I3DObject
{
public:
    void SetVisible(bool value) override { visible = value; }
    bool IsVisible() const override { return visible; }
    // Keeps the value within 0 to 1, so 1.5 would be stored as 1.0.
    void SetOpacity(float value) override { opacity = std::clamp(value, 0.0f, 1.0f); }
    float GetOpacity() const override { return opacity; }
    void SetPosition(float px, float py, float pz) override
    {
        x = px;
        y = py;
        z = pz;
    }
    void Render() override {}
    void AddChild(I3DObject*, I3DObject*) override {}
    Vantry::Core::IEventProvider& GetChangedEvent() override { return changed; }

    bool visible = true;
    float opacity = 1.0f;
    // Starts at -1 so that a coordinate set to 0 by the reader can be told from one it never
    // touched.
    float x = -1.0f;
    float y = -1.0f;
    float z = -1.0f;
    Vantry::Core::CEventProvider changed;
};

class SkinUIWidgetState : public CHandlerFixture
{
protected:
    // Marks ids as referenced by the skin. This has to come before the readers run, because they
    // publish a value only under an id that is already referenced.
    void Reference(std::initializer_list<const char*> ids)
    {
        for (const char* pId : ids)
            skinData.GetSkinModel().GetReferencedIds().AddId(pId);
    }
    // Finds a param that can be written. It answers null for an id that was not published and also
    // for one registered read-only, so a null alone does not tell the two apart; ConstParam does.
    WidgetStateObjects::ICaptureParam* Param(const char* pId)
    {
        return Vantry::AppEngine::FindTypedObject<WidgetStateObjects::ICaptureParam>(skinData.GetSkinModel().GetObjects(),
                                                                                     pId, false);
    }
    // Finds a param for reading, which covers those registered read-only.
    const WidgetStateObjects::IConstCaptureParam* ConstParam(const char* pId)
    {
        return Vantry::AppEngine::FindTypedObject<const WidgetStateObjects::IConstCaptureParam>(
            skinData.GetSkinModel().GetObjects(), pId, false);
    }
};

TEST_F(SkinUIWidgetState, PushedCanBeReadButNotWrittenThroughTheModel)
{
    LightWidgets::CTestLightWidget widget;
    WidgetStateWidgets::CPushableWidgetState state(&widget);
    // Set before the state is published, because the param takes its default from the state at
    // that moment: pushed gives the default 1.0 checked below.
    state.SetPushed(true);
    Reference({"b.pushed"});
    EXPECT_TRUE(Vantry::AppEngine::ExposePushedState(Handler(), state, TestSupport::Attributes({{"id", "b"}})));
    EXPECT_TRUE(Vantry::AppEngine::ExposePushedState(Handler(), state, TestSupport::Attributes({{"id", "c"}})))
        << "an unreferenced id publishes nothing and succeeds";
    // Without an id there is no name to publish under, which counts as success too.
    EXPECT_TRUE(Vantry::AppEngine::ExposePushedState(Handler(), state, TestSupport::Attributes({})));

    EXPECT_EQ(Param("b.pushed"), nullptr) << "registered read-only";
    const WidgetStateObjects::IConstCaptureParam* pPushed = ConstParam("b.pushed");
    ASSERT_NE(pPushed, nullptr);
    EXPECT_EQ(ConstParam("c.pushed"), nullptr);
    EXPECT_STREQ(pPushed->GetInfo().GetName(), "Pushed");
    EXPECT_DOUBLE_EQ(pPushed->GetInfo().GetDefault(), 1.0);
    EXPECT_STREQ(pPushed->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "down");
    EXPECT_DOUBLE_EQ(pPushed->GetValue(), 1.0);
    int changes = 0;
    // Counts how often the event fires, through a pointer to the local counter.
    struct SCount : Vantry::Core::ICommand
    {
        int* pCount;
        explicit SCount(int* p) : pCount(p) {}
        void Execute() override { ++*pCount; }
    } counter(&changes);
    pPushed->GetValueChangedEvent().AddListener(&counter);
    // The param has no copy of its own: changing the widget state changes what it reads, and one
    // change fires the event once.
    state.SetPushed(false);
    EXPECT_DOUBLE_EQ(pPushed->GetValue(), 0.0);
    EXPECT_EQ(changes, 1) << "the widget state's own event";
    // The counter is declared after the state and so is destroyed before it; taking it off the
    // event keeps the state from holding a dead listener.
    pPushed->GetValueChangedEvent().RemoveAllListeners(&counter);
}

TEST_F(SkinUIWidgetState, ThreeDObjectAttributes)
{
    Reference({"o.opacity", "o.visible"});
    CWidgetStateFake3DObject object;
    // Leaves out y_position on purpose, to show what an absent coordinate becomes.
    EXPECT_TRUE(Vantry::AppEngine::Read3DObjectAttributes(
        Handler(), object,
        TestSupport::Attributes(
            {{"id", "o"}, {"opacity", "0.25"}, {"visible", "0"}, {"x_position", "0.5"}, {"z_position", "2"}})));
    EXPECT_FLOAT_EQ(object.opacity, 0.25f);
    EXPECT_FALSE(object.visible);
    EXPECT_FLOAT_EQ(object.x, 0.5f);
    // The absent y_position is written as 0, replacing the -1 the fake started with.
    EXPECT_FLOAT_EQ(object.y, 0.0f);
    EXPECT_FLOAT_EQ(object.z, 2.0f);

    WidgetStateObjects::ICaptureParam* pOpacity = Param("o.opacity");
    ASSERT_NE(pOpacity, nullptr);
    EXPECT_STREQ(pOpacity->GetInfo().GetName(), "o.opacity");
    // The default is the value read from the attribute, 0.25, and not the object's initial 1.0.
    EXPECT_DOUBLE_EQ(pOpacity->GetInfo().GetDefault(), 0.25);
    EXPECT_DOUBLE_EQ(pOpacity->GetInfo().GetMax(), 1.0);
    // Writing the param goes straight through to the object, so later script or user changes reach
    // what is drawn.
    pOpacity->SetValue(0.75);
    EXPECT_FLOAT_EQ(object.opacity, 0.75f);
    WidgetStateObjects::ICaptureParam* pVisible = Param("o.visible");
    ASSERT_NE(pVisible, nullptr);
    EXPECT_STREQ(pVisible->GetInfo().GetName(), "o.visible");
    EXPECT_EQ(pVisible->GetInfo().GetType(), 0u);
    // Hidden by visible="0", so the published default is 0 as well; writing 1 shows the object
    // again.
    EXPECT_DOUBLE_EQ(pVisible->GetInfo().GetDefault(), 0.0);
    pVisible->SetValue(1.0);
    EXPECT_TRUE(object.visible);

    // An object without an id publishes nothing but is still configured: opacity keeps its 1.0,
    // while the position moves from -1 to 0.
    CWidgetStateFake3DObject plain;
    EXPECT_TRUE(Vantry::AppEngine::Read3DObjectAttributes(Handler(), plain, TestSupport::Attributes({{"visible", "no"}})));
    EXPECT_FLOAT_EQ(plain.opacity, 1.0f);
    EXPECT_TRUE(plain.visible) << "only \"false\" and \"0\" hide";
    EXPECT_FLOAT_EQ(plain.x, 0.0f);
}

TEST_F(SkinUIWidgetState, ARefused3DPublicationFails)
{
    Reference({"o.opacity", "o.visible"});
    CWidgetStateFake3DObject first;
    CWidgetStateFake3DObject second;
    // The first object takes both ids in the model, which makes the second call with the same id
    // "o" fail.
    ASSERT_TRUE(Vantry::AppEngine::Read3DObjectAttributes(Handler(), first, TestSupport::Attributes({{"id", "o"}})));
    EXPECT_FALSE(Vantry::AppEngine::Read3DObjectAttributes(Handler(), second, TestSupport::Attributes({{"id", "o"}})));
    // Hiding the second object tells the two apart: the param still reads as visible, so it is
    // bound to the first object.
    second.visible = false;
    EXPECT_TRUE(Param("o.visible")->GetValue() != 0.0) << "the first object's publication stays";
}

TEST(SkinUIWidgetStateDrawStyle, Words)
{
    // Each row holds the attributes and the expected style. Words are matched by case, so "Points"
    // falls back to 2, as an absent attribute does.
    const std::vector<std::pair<std::vector<std::pair<const char*, const char*>>, int>> cases = {
        {{{"draw_style", "points"}}, 0},
        {{{"draw_style", "wireframe"}}, 1},
        {{{"draw_style", "solid"}}, 2},
        {{{"draw_style", "Points"}}, 2},
        {{}, 2},
        {{{"surface.draw_style", "wireframe"}}, 1},
    };
    for (const auto& [values, expected] : cases)
    {
        Vantry::Containers::CNamedAttributes attributes;
        for (const auto& [pName, pValue] : values)
            attributes.SetValue(pName, pValue);
        // Calling rfind with position 0 tests whether the name starts with "surface.". The check
        // for an empty row comes first, since values[0] would not exist there. Only a prefixed row
        // passes the prefix on to the reader.
        const bool prefixed = !values.empty() && std::string(values[0].first).rfind("surface.", 0) == 0;
        EXPECT_EQ(Vantry::AppEngine::ReadDrawStyle(attributes, prefixed ? "surface." : nullptr), expected);
    }
}

} // namespace
