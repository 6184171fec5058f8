// The common attributes of skin widgets and the widget state they publish as model objects:
// what is applied, what is published only when referenced, and what a failed registration stops.

#include "SkinWidgetTestSupport.h"

#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/COSXNativeEvents.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using TestSupport::Attributes;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureString;

// A mouse event built from nothing but a position: every modifier and button query answers false,
// so the widget under test sees a plain hover or move. The default position serves events such as
// entering, where the place does not matter.
class SWPMouseEvent : public virtual Vantry::GUI::IMouseEvent
{
public:
    explicit SWPMouseEvent(Vantry::Core::C2DPoint position = {}) : m_Position(position) {}
    // Passes on what the member dummy answers, so the widget can be driven without a real platform
    // event.
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Vantry::Core::C2DPoint GetPosition() const override { return m_Position; }
    bool IsModifierKeyDown(int) const override { return false; }
    bool IsButtonDown(int) const override { return false; }
    bool IsAnyButtonDown() const override { return false; }

private:
    Vantry::Core::C2DPoint m_Position;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

class SkinWidgetProperties : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // Runs the exposure over the fixture's handler. The answer is false when a referenced name
    // could not be registered, and true when there was nothing to publish.
    bool Expose(Vantry::GUI::IWidgetBase& widget, const Vantry::Containers::IConstNamedAttributes& attributes)
    {
        return Vantry::AppEngine::ExposeWidgetProperties(Handler(), widget, attributes, nullptr);
    }
    // Reads a published parameter by its full name. A missing object, or one that is no parameter,
    // gives NaN, which compares unequal to every number, so the expectation fails instead of the
    // test dereferencing null.
    double Value(const char* pId)
    {
        auto* pParam = FindAs<IConstCaptureParam>(pId);
        return pParam ? pParam->GetValue() : std::nan("");
    }
};

} // namespace

TEST(SkinWidgetOpacityText, NumbersAndPercentagesAreClampedAndUnreadableTextsGiveOne)
{
    // A percentage is divided by 100 and then clamped: "150%" gives 1.5 and so 1, while "-3" ends
    // at 0. Texts without a usable number, "nan" and a lone "%" among them, fall back to fully
    // opaque. A leading blank does no harm.
    const struct
    {
        const char* pText;
        double opacity;
    } cases[] = {{"50%", 0.5}, {"150%", 1.0}, {"-3", 0.0},  {"false", 0.0}, {"true", 1.0},
                 {"abc", 1.0}, {"%", 1.0},    {"0.25", 0.25}, {" 0.5", 0.5}, {"nan", 1.0}, {"x%", 1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Vantry::AppEngine::ParseOpacityText(c.pText), c.opacity) << c.pText;
}

TEST_F(SkinWidgetProperties, WithoutAnIdTheAttributesApplyAndNothingIsPublished)
{
    // The names are referenced although the widget gets no id. That way the unchanged object count
    // below is owed to the missing id and not to missing references.
    for (const char* pId : {"w.mouse_over", "w.focus", "w.opacity", "w.enabled", "w.key_pressed"})
        Reference(pId);
    const int before = CountObjects();
    EXPECT_TRUE(Expose(light, Attributes({{"visible", "0"},
                                          {"auto_focus", "1"},
                                          {"accept_focus", "false"},
                                          {"enabled", "0"},
                                          {"opacity", "50%"}})));
    EXPECT_FALSE(light.IsVisible());
    EXPECT_TRUE(light.IsFocusOnHover());
    EXPECT_FALSE(light.IsFocusable());
    EXPECT_FALSE(light.IsEnabled());
    EXPECT_FLOAT_EQ(light.GetOpacity(), 0.5f);
    EXPECT_EQ(CountObjects(), before);

    // Absent focus attributes leave the widget's own flags; an empty opacity leaves its opacity.
    EXPECT_TRUE(Expose(light, Attributes({{"opacity", ""}})));
    // Absent visibility and enabling count as on: the first call switched both off and this one
    // brings them back, unlike the focus flags and the opacity, which keep what the first call
    // set.
    EXPECT_TRUE(light.IsVisible());
    EXPECT_TRUE(light.IsFocusOnHover());
    EXPECT_FALSE(light.IsFocusable());
    EXPECT_TRUE(light.IsEnabled());
    EXPECT_FLOAT_EQ(light.GetOpacity(), 0.5f);
}

TEST_F(SkinWidgetProperties, APropertyExistsOnlyWhenReferencedAndFollowsTheWidget)
{
    const int before = CountObjects();
    EXPECT_TRUE(Expose(light, Attributes({{"id", "w"}})));
    EXPECT_EQ(Find("w.mouse_over"), nullptr);
    EXPECT_EQ(CountObjects(), before);

    // The reference has to be in place before the widget is exposed, since the call above, made
    // without one, published nothing for its id.
    Reference("v.mouse_over");
    EXPECT_TRUE(Expose(light, Attributes({{"id", "v"}})));
    auto* pOver = FindAs<IConstCaptureParam>("v.mouse_over");
    ASSERT_NE(pOver, nullptr);
    EXPECT_EQ(pOver->GetInfo().GetType(), static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeBoolean));
    EXPECT_STREQ(pOver->GetInfo().GetName(), "v.mouse_over");
    EXPECT_EQ(pOver->GetValue(), 0.0);
    TestSupport::CFunctionCommand changed;
    pOver->GetValueChangedEvent().AddListener(&changed);
    // The event goes in through the widget's mouse target, and the published object has to follow
    // by listening to the widget: its value turns from 0 to 1 with a single change event.
    light.GetMouseTarget().OnMouseEnter(SWPMouseEvent());
    EXPECT_EQ(pOver->GetValue(), 1.0);
    EXPECT_EQ(changed.GetRuns(), 1);
    // The listener is a local, while the parameter stays in the model until the fixture is torn
    // down, so it must be taken off before the test ends.
    pOver->GetValueChangedEvent().RemoveAllListeners(&changed);
}

TEST_F(SkinWidgetProperties, TheFourMousePositionsShareOneTrackerAndReadTheirInfoAttributes)
{
    for (const char* pId : {"m.mouse_position.x", "m.mouse_position.y", "m.mouse_screen_position.x",
                            "m.mouse_screen_position.y", "m.mouse_down"})
        Reference(pId);
    // With a scale of 2 the widget position and the screen position differ, so a mix-up of the two
    // would show.
    skinData.SetPixelScale(2.0);
    EXPECT_TRUE(Expose(light, Attributes({{"id", "m"}, {"mouse_position.x.name", "Pointer X"}})));
    // The cast reaches the provider behind the event to ask for its listener count. If the event
    // were of another class, the reference cast would throw and fail the test.
    auto& moves =
        dynamic_cast<Vantry::Core::TArgEventProvider<const Vantry::Core::C2DPoint&>&>(light.GetMouseMoveEvent());
    EXPECT_EQ(moves.GetListenersCount(), 1);
    light.GetMouseTarget().OnMouseMove(SWPMouseEvent(Vantry::Core::C2DPoint(30, 10)));
    // The event at (30, 10) is divided by the scale of 2 for the widget position, giving 15 and 5.
    // The screen position keeps 30 and 10 as they came.
    EXPECT_EQ(Value("m.mouse_position.x"), 15.0);
    EXPECT_EQ(Value("m.mouse_position.y"), 5.0);
    EXPECT_EQ(Value("m.mouse_screen_position.x"), 30.0);
    EXPECT_EQ(Value("m.mouse_screen_position.y"), 10.0);
    auto* pX = FindAs<IConstCaptureParam>("m.mouse_position.x");
    ASSERT_NE(pX, nullptr);
    EXPECT_STREQ(pX->GetInfo().GetName(), "Pointer X");
    // The bounds are the largest finite double and its negative, so no finite position lies
    // outside the range.
    EXPECT_EQ(pX->GetInfo().GetMax(), 1.7976931348623157e308);
    EXPECT_EQ(pX->GetInfo().GetMin(), -1.7976931348623157e308);
    // Every mask of held buttons, three included, lies within the range.
    auto* pDown = FindAs<IConstCaptureParam>("m.mouse_down");
    ASSERT_NE(pDown, nullptr);
    // Three bits set give 1 + 2 + 4 = 7. The type is real and not boolean because the mask takes
    // values other than 0 and 1.
    EXPECT_EQ(pDown->GetInfo().GetMax(), 7.0);
    EXPECT_EQ(pDown->GetInfo().GetType(), static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeReal));
}

TEST_F(SkinWidgetProperties, KeyEventsPublishTheirCharactersAndCodeOnlyWhenTheEventIsRegistered)
{
    Reference("k.key_released.key");
    Reference("k.key_pressed.characters");
    EXPECT_TRUE(Expose(light, Attributes({{"id", "k"}, {"handled_keys", "all"}})));
    // The event itself was not named, but a reference to its key code is enough to have it
    // published.
    EXPECT_NE(Find("k.key_released"), nullptr);
    auto* pCode = FindAs<IConstCaptureParam>("k.key_released.key");
    ASSERT_NE(pCode, nullptr);
    EXPECT_EQ(pCode->GetInfo().GetMax(), 38.0);
    // The parameter's description also turns key codes into key names: code 16 reads "Delete".
    EXPECT_STREQ(pCode->GetInfo().GetValueToText()->ValueToText(16.0).GetString(), "Delete");
    EXPECT_EQ(Find("k.key_released.characters"), nullptr);
    EXPECT_NE(FindAs<IConstCaptureString>("k.key_pressed.characters"), nullptr);
    // The key code goes with its event.
    EXPECT_NE(FindAs<IConstCaptureParam>("k.key_pressed.key"), nullptr);

    // The event's name is taken: neither sub-object is made, and nothing after it.
    Reference("j.key_pressed.key");
    Reference("j.key_pressed.characters");
    Reference("j.focus");
    Reference("j.mouse_over");
    Vantry::DataModel::Objects::CCaptureParam taken;
    ASSERT_TRUE(Model().AddParam("j.key_pressed", &taken, nullptr, 0));
    EXPECT_FALSE(Expose(otherLight, Attributes({{"id", "j"}})));
    // Mouse state is registered before the key events and focus after them. So the mouse object
    // exists although the call failed, and the focus object, though referenced, does not.
    EXPECT_NE(Find("j.mouse_over"), nullptr);
    EXPECT_EQ(Find("j.key_pressed.key"), nullptr);
    EXPECT_EQ(Find("j.key_pressed.characters"), nullptr);
    EXPECT_EQ(Find("j.focus"), nullptr);
    // The model still holds the address of the local parameter that took the name. That local is
    // gone before the fixture clears the model, so the model is emptied here first.
    skinData.GetSkinModel().Clear();
}

// Naming a key event or its key code publishes both; the code's own derived objects and the
// characters still need their names.
TEST_F(SkinWidgetProperties, AKeyCodeGoesWithItsEvent)
{
    Reference("k.key_pressed");
    Reference("k.key_released.key");
    Reference("k.key_released.key.info");
    EXPECT_TRUE(Expose(light, Attributes({{"id", "k"}, {"handled_keys", "all"}})));
    for (const char* pId : {"k.key_pressed", "k.key_released"})
        EXPECT_NE(Find(pId), nullptr) << pId;
    for (const char* pId : {"k.key_pressed.key", "k.key_released.key"})
        EXPECT_NE(FindAs<IConstCaptureParam>(pId), nullptr) << pId;
    EXPECT_NE(Find("k.key_released.key.info"), nullptr);
    for (const char* pId : {"k.key_pressed.key.info", "k.key_pressed.characters", "k.key_released.characters"})
        EXPECT_EQ(Find(pId), nullptr) << pId;
    skinData.GetSkinModel().Clear();
}

// A scale that is not a finite number above 0 counts as 1: the position stays a number.
TEST_F(SkinWidgetProperties, AZeroScaleGivesUnscaledPositions)
{
    Reference("z.mouse_position.x");
    skinData.SetPixelScale(0.0);
    EXPECT_TRUE(Expose(light, Attributes({{"id", "z"}})));
    light.GetMouseTarget().OnMouseMove(SWPMouseEvent(Vantry::Core::C2DPoint(30, 10)));
    // Dividing 30 by the scale as given would yield infinity; with 1 in its place the value stays
    // 30.
    EXPECT_EQ(Value("z.mouse_position.x"), 30.0);
}

TEST_F(SkinWidgetProperties, FocusAndOpacityAreWritable)
{
    // This is the one test that gives the light widget the focus, and the one that puts it into an
    // adapter. The widget belongs to the fixture and outlives the adapter.
    Vantry::GUI::CLightWidgetAdapter adapter(&light, false);
    Reference("f.focus");
    Reference("f.opacity");
    EXPECT_TRUE(Expose(light, Attributes({{"id", "f"}, {"opacity", "30%"}, {"opacity.comment", "fade"}})));
    // Asking for the writable interface is part of the check: an object that can only be read
    // would come back as null and stop the test below.
    auto* pFocus = FindAs<ICaptureParam>("f.focus");
    auto* pOpacity = FindAs<ICaptureParam>("f.opacity");
    ASSERT_NE(pFocus, nullptr);
    ASSERT_NE(pOpacity, nullptr);
    EXPECT_EQ(pFocus->GetValue(), 0.0);
    pFocus->SetValue(1.0);
    EXPECT_TRUE(light.HasFocus());
    EXPECT_EQ(pFocus->GetValue(), 1.0);
    // The default is the opacity the widget had when it was published. It passes through a float,
    // and 0.3 has no exact float, hence the tolerance; 0.5 and 0.75 are exact and are compared
    // more strictly.
    EXPECT_NEAR(pOpacity->GetInfo().GetDefault(), 0.3, 1e-6);
    EXPECT_STREQ(pOpacity->GetInfo().GetComment(), "fade");
    // Both directions are tried: a write to the parameter reaches the widget, and a change made on
    // the widget shows in the parameter.
    pOpacity->SetValue(0.75);
    EXPECT_FLOAT_EQ(light.GetOpacity(), 0.75f);
    light.SetOpacity(0.5f);
    EXPECT_DOUBLE_EQ(pOpacity->GetValue(), 0.5);
    // Gives the focus back while the adapter still exists, as the adapter is destroyed at the end
    // of this test, before the widget and the published objects.
    pFocus->SetValue(0.0);
}

TEST_F(SkinWidgetProperties, ASecondWidgetWithTheSameIdStopsAtItsFirstReferencedProperty)
{
    Reference("d.mouse_over");
    Reference("d.opacity");
    EXPECT_TRUE(Expose(light, Attributes({{"id", "d"}, {"opacity", "0.2"}})));
    const int before = CountObjects();
    // Both names belong to the first widget by now. Registration stops at the mouse state, so the
    // opacity is not tried and the object count stays as it was.
    EXPECT_FALSE(Expose(otherLight, Attributes({{"id", "d"}, {"opacity", "0.9"}})));
    EXPECT_EQ(CountObjects(), before);
    // The first widget keeps its objects; the second still got its attributes.
    EXPECT_NEAR(Value("d.opacity"), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(otherLight.GetOpacity(), 0.9f);
    // The refusal is also logged as an error, besides being returned as false.
    EXPECT_FALSE(Messages(Vantry::Core::IMessageLog::kError).empty());
}

TEST_F(SkinWidgetProperties, NativeWidgetsTakeTheirDrawingModeAndImmediateRedraw)
{
    // Mode 1 comes from "card", and an unknown or missing type gives 2. Mode 0 comes from "none"
    // or from switching off either "anti_flicker" or "buffered". The off switch wins over the
    // type: "card" with "anti_flicker" false gives 0, not 1.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        int mode;
    } cases[] = {
        {{{"offscreen_type", "card"}}, 1},
        {{{"offscreen_type", "none"}}, 0},
        {{{"offscreen_type", "xyz"}}, 2},
        {{}, 2},
        {{{"offscreen_type", "card"}, {"anti_flicker", "false"}}, 0},
        {{{"anti_flicker", "true"}, {"buffered", "1"}}, 2},
        {{{"buffered", "no"}}, 0},
    };
    for (const auto& c : cases)
    {
        // Each row gets fresh attributes, but the widget is shared, so a row passes only if the
        // call sets the mode again over the one left by the row before.
        Vantry::Containers::CNamedAttributes attributes;
        std::string what;
        for (const auto& [pName, pValue] : c.attributes)
        {
            attributes.SetValue(pName, pValue);
            what += std::string(pName) + "=" + pValue + " ";
        }
        EXPECT_TRUE(Vantry::AppEngine::ApplyNativeWidgetAttributes(Handler(), native, attributes)) << what;
        EXPECT_EQ(native.drawMode, c.mode) << what;
    }
    for (const int priority : {1, 2, 3})
    {
        // The recording widget keeps the last flag it was given, so it is cleared to stop one
        // priority from passing on the result of another. Priority 1 must leave it false, 2 and 3
        // must set it.
        native.immediateRedraw = false;
        skinData.SetRefreshPriority(priority);
        EXPECT_TRUE(Vantry::AppEngine::ApplyNativeWidgetAttributes(Handler(), native, Attributes({})));
        EXPECT_EQ(native.immediateRedraw, priority >= 2) << priority;
    }
}

TEST_F(SkinWidgetProperties, AControlPositionIsAWritableRealParamWrittenInsideTheControlsGesture)
{
    Vantry::DataModel::Objects::CCaptureParam param;
    param.GetDescription().SetType(Vantry::DataModel::Objects::eParamTypeReal);
    param.GetDescription().SetMax(10.0);
    param.SetValue(5.0);
    Vantry::DataModel::Controls::CParamControl control(&param);
    const auto attributes = Attributes({{"id", "k"}, {"value.name", "Knob"}});
    // The object's name is put together from the id, a dot, the prefix and "value", here
    // "k.x_value", while the attribute "value.name" is read without the prefix. Unreferenced, or
    // without an id as further down, the call makes nothing and still succeeds.
    EXPECT_TRUE(Vantry::AppEngine::ExposeControlValue(Handler(), control, attributes, "x_"));
    EXPECT_EQ(Find("k.x_value"), nullptr);
    EXPECT_TRUE(Vantry::AppEngine::ExposeControlValue(Handler(), control, Attributes({}), "x_"));

    Reference("k.x_value");
    EXPECT_TRUE(Vantry::AppEngine::ExposeControlValue(Handler(), control, attributes, "x_"));
    auto* pValue = FindAs<ICaptureParam>("k.x_value");
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->GetInfo().GetType(), static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeReal));
    EXPECT_STREQ(pValue->GetInfo().GetName(), "Knob");
    // The control's value is normalised: 5 in a range up to 10 is 0.5, and the value at the time
    // of publishing becomes the default.
    EXPECT_DOUBLE_EQ(pValue->GetInfo().GetDefault(), 0.5);
    EXPECT_DOUBLE_EQ(pValue->GetValue(), 0.5);

    TestSupport::CFunctionCommand begins;
    TestSupport::CFunctionCommand ends;
    control.GetBeginCaptureEvent().AddListener(&begins);
    control.GetEndCaptureEvent().AddListener(&ends);
    // Begin, write and end form one gesture. The write inside it must not open a second one, so
    // each event runs once, and the gesture reaches the parameter under the control.
    pValue->BeginCapture();
    pValue->SetValue(0.25);
    EXPECT_TRUE(param.IsCapturing());
    pValue->EndCapture();
    EXPECT_EQ(begins.GetRuns(), 1);
    EXPECT_EQ(ends.GetRuns(), 1);
    // Writing 0.25 of a range up to 10 stores 2.5 in the parameter.
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(pValue->GetValue(), 0.25);
    control.GetBeginCaptureEvent().RemoveAllListeners(&begins);
    control.GetEndCaptureEvent().RemoveAllListeners(&ends);
    // The published value works on the local control, which is gone before the fixture clears the
    // model, so the object is removed while the control still exists.
    skinData.GetSkinModel().Clear();
}
