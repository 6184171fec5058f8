/*
 * Checks how a MIDI controller sizes its input and output setting lists, what a new setting holds,
 * and how settings are copied in from a list of another length. Results are read back through the
 * controller's getters, so the tests see what a caller would see.
 */
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Math/EParamValueCurve.h"

#include <gtest/gtest.h>

using namespace Vantry::Audio::Plugin;

TEST(MIDIControllerTest, SizesAndStartingSettings)
{
    // Different sizes for the two sides, so a mix-up of input and output would show.
    CMIDIController controller(3, 2);
    ASSERT_EQ(3, controller.GetInputCCSettings().GetCount());
    ASSERT_EQ(2, controller.GetOutputCCSettings().GetCount());
    const IMIDICCSetting& input = controller.GetInputCCSettings().GetAt(0);
    const IMIDICCSetting& output = controller.GetOutputCCSettings().GetAt(1);
    // Automation is the one starting value checked here that differs between input and output.
    EXPECT_TRUE(input.IsAutomationEnabled());
    EXPECT_FALSE(output.IsAutomationEnabled());
    for (const IMIDICCSetting* pSetting : {&input, &output})
    {
        EXPECT_EQ(0, pSetting->GetChannel());
        EXPECT_EQ(0, pSetting->GetNumber());
        EXPECT_FALSE(pSetting->IsMIDIEnabled());
        EXPECT_EQ(0.0, pSetting->GetMin());
        EXPECT_EQ(0.0, pSetting->GetMax());
        EXPECT_EQ(Vantry::Math::eParamValueCurveLinear, pSetting->GetCurve());
        EXPECT_EQ(0, pSetting->GetType());
    }
    EXPECT_EQ(0, controller.GetLastReceivedCCMessage().GetValue());
}

TEST(MIDIControllerTest, CopiesAsManySettingsAsBothSidesHave)
{
    CMIDIController controller(2, 1);
    CMIDICCSettings settings;
    // Three source settings against two inputs and one output: the surplus is dropped and the
    // controller's lists keep their sizes.
    settings.SetSize(3, true);
    for (int i = 0; i < 3; ++i)
    {
        settings[i].SetMIDIEnabled(true);
        // Numbers become 10, 11, 12 and channels 1, 2, 3, so a setting copied to the wrong index
        // is noticed.
        settings[i].SetNumber(10 + i);
        settings[i].SetChannel(i + 1);
    }
    controller.CopyInputCCSettings(settings);
    controller.CopyOutputCCSettings(settings);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(controller.GetInputCCSettings().GetAt(i).IsMIDIEnabled());
        EXPECT_EQ(10 + i, controller.GetInputCCSettings().GetAt(i).GetNumber());
        EXPECT_EQ(i + 1, controller.GetInputCCSettings().GetAt(i).GetChannel());
    }
    ASSERT_EQ(1, controller.GetOutputCCSettings().GetCount());
    EXPECT_EQ(10, controller.GetOutputCCSettings().GetAt(0).GetNumber());

    CMIDICCSettings fewer;
    fewer.SetSize(1, true);
    // The single default setting replaces index 0 and switches its MIDI off; index 1 has no
    // counterpart and keeps what the first copy gave it.
    controller.CopyInputCCSettings(fewer);
    EXPECT_FALSE(controller.GetInputCCSettings().GetAt(0).IsMIDIEnabled());
    EXPECT_TRUE(controller.GetInputCCSettings().GetAt(1).IsMIDIEnabled());
}
