// The process-wide default settings take their params from the first instance of the process:
// the first one opened here has the most params any test uses, so that every later instance
// finds a controller setting with its params' range.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"

namespace {

class CFirstInstance : public ::testing::Environment
{
public:
    void SetUp() override
    {
        AUPluginTest::CTestHooks hooks;
        AUPluginTest::Product().shape.params = 13;
        AUPluginTest::Product().shape.outputParams = 2;
        AUTest::CUnit unit(AUPluginTest::PlugComponent());
        ASSERT_EQ(unit.status, noErr);
    }
};

[[maybe_unused]] ::testing::Environment* const s_pFirstInstance =
    ::testing::AddGlobalTestEnvironment(new CFirstInstance);

} // namespace
