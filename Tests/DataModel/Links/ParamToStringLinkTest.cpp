/*
 * Checks a link that writes a param's value into a string through a text template. The fixture
 * gives the source a one-decimal format, a unit and a name, which the template's placeholders draw
 * on. Description and template changes rewrite the string even while the link is disabled, whereas
 * source changes need it enabled.
 */
#include <gtest/gtest.h>

#include "DataModel/Links/LinksTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParamToStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"

using namespace Vantry::DataModel::Objects;
using VantryTest::SetUpRealParam;

namespace {

class ParamToStringLinkTest : public ::testing::Test
{
protected:
    ParamToStringLinkTest()
    {
        SetUpRealParam(m_Source, 0, 100, 12.5);
        m_Source.GetDescription().SetValueToText(new CParamValueToText("%.1f"), true);
        m_Source.GetDescription().SetUnit("Hz");
        m_Source.GetDescription().SetName("Freq");
    }

    CCaptureParam m_Source;
    CCaptureString m_Target;
    VantryTest::TCaptureRecorder<CCaptureString> m_Recorder{m_Target};
};

// The default template gives the formatted value, a space and the unit. 20.25 is exact in binary,
// so formatting it to one decimal is a tie that goes to the even digit, giving 20.2.
TEST_F(ParamToStringLinkTest, WritesTheTextValueAndTheUnit)
{
    CCaptureParamToStringLink link(&m_Source, &m_Target);
    link.SetEnabled(true);
    EXPECT_STREQ("12.5 Hz", m_Target.GetValue());
    m_Source.SetValue(20.25);
    EXPECT_STREQ("20.2 Hz", m_Target.GetValue());
}

TEST_F(ParamToStringLinkTest, DescriptionAndTextChangesRewriteTheTargetAlsoWhileDisabled)
{
    CCaptureParamToStringLink link(&m_Source, &m_Target);
    m_Recorder.Writes();
    m_Source.GetDescription().SetUnit("kHz");
    EXPECT_EQ(1, m_Recorder.Writes());
    EXPECT_STREQ("12.5 kHz", m_Target.GetValue());

    link.GetTextObject().SetContent("{name}: {text_value}");
    EXPECT_STREQ("Freq: 12.5", m_Target.GetValue());

    // Source changes wait for the link to be enabled.
    m_Source.SetValue(50);
    EXPECT_STREQ("Freq: 12.5", m_Target.GetValue());
}

// Trigger-on-modify is set before the source is attached, so that attaching causes no write
// either. The new unit shows up together with the next source change.
TEST_F(ParamToStringLinkTest, TriggerOnModifyWritesOnlySourceChanges)
{
    CCaptureParamToStringLink link(nullptr, &m_Target);
    link.SetTriggerOnModify(true);
    link.SetSource(&m_Source);
    link.SetEnabled(true);
    m_Source.GetDescription().SetUnit("kHz");
    EXPECT_EQ(0, m_Recorder.Writes());
    m_Source.SetValue(1);
    EXPECT_STREQ("1.0 kHz", m_Target.GetValue());
}

// With no source, the text object still offers a description, with a zero range and an empty name.
// Attaching a source to the enabled link writes at once; detaching it leaves the last text in the
// target.
TEST_F(ParamToStringLinkTest, WithoutASourceNothingIsWritten)
{
    CCaptureParamToStringLink link(nullptr, &m_Target);
    link.SetEnabled(true);
    link.GetTextObject().SetContent("{value}");
    EXPECT_EQ(0, m_Recorder.Writes());
    const CParamInfo& info = link.GetTextObject().GetParamInfo();
    EXPECT_DOUBLE_EQ(0, info.GetMin());
    EXPECT_DOUBLE_EQ(0, info.GetMax());
    EXPECT_STREQ("", info.GetName());

    // Detaching a source leaves the text object on the old description until it is gone.
    link.SetSource(&m_Source);
    EXPECT_STREQ("12.5", m_Target.GetValue());
    link.SetSource(nullptr);
    EXPECT_STREQ("", link.GetTextObject().GetParamInfo().GetName());
    m_Source.GetDescription().SetUnit("s");
    EXPECT_STREQ("12.5", m_Target.GetValue());
}

} // namespace
