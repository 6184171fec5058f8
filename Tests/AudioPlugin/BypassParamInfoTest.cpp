/*
 * Checks the parameter description that SetupBypassParamInfo writes into a fresh CParamInfo: a
 * boolean from 0 to 1 with default 0, shown as "Off" and "On", and metadata that creates a
 * "locked" value starting at 0.
 */
#include "Vantry/Audio/Plugin/BypassParamInfo.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <gtest/gtest.h>

#include <string>

using Vantry::Audio::Plugin::SetupBypassParamInfo;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::IConstCaptureParam;

TEST(BypassParamInfoTest, BooleanOffOnWithAWritableLockedItem)
{
    CParamInfo info;
    SetupBypassParamInfo(info);
    EXPECT_STREQ("Bypass", info.GetName());
    EXPECT_EQ(static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeBoolean), info.GetType());
    EXPECT_EQ(0.0, info.GetMin());
    EXPECT_EQ(1.0, info.GetMax());
    EXPECT_EQ(0.0, info.GetDefault());
    ASSERT_NE(nullptr, info.GetValueToText());
    EXPECT_STREQ("Off", info.GetValueToText()->ValueToText(0.0).GetString());
    EXPECT_STREQ("On", info.GetValueToText()->ValueToText(1.0).GetString());

    const auto* pMetadata = info.GetMetadata();
    ASSERT_NE(nullptr, pMetadata);
    const char* pId = Vantry::Runtime::kTypeIConstCaptureParam.pId;
    auto* pLocked = static_cast<IConstCaptureParam*>(pMetadata->Create("locked", pId, nullptr));
    ASSERT_NE(nullptr, pLocked);
    EXPECT_EQ(0.0, pLocked->GetValue());
    // An object made by Create goes back through Release of the same metadata, with the same type
    // id it was requested under.
    EXPECT_TRUE(pMetadata->Release(pLocked, pId));

    // A copied description must still carry metadata, whatever object holds it.
    const CParamInfo copy(info);
    EXPECT_NE(nullptr, copy.GetMetadata());
}
