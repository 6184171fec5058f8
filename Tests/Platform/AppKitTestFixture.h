#pragma once

// The fixture of the application kit tests: a pool per test, the default screen, and no
// GUI call off the main thread unless the test makes one on purpose.

#include "Support/AppKitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

class AppKitTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NSScreenTestSetScreen(1920, 1080, 1);
        m_offMain = AppKitTestOffMainThreadCalls();
        m_windows = AppKitTestWindowCount();
    }
    void TearDown() override
    {
        m_pool.reset();
        if (!m_expectOffMainCalls)
        {
            EXPECT_EQ(AppKitTestOffMainThreadCalls(), m_offMain);
        }
        EXPECT_EQ(AppKitTestWindowCount(), m_windows) << "a window of the test is still alive";
        NSScreenTestResetScreen();
    }

    std::unique_ptr<AppKitTest::Pool> m_pool = std::make_unique<AppKitTest::Pool>();
    bool m_expectOffMainCalls = false;

private:
    unsigned long m_offMain = 0;
    size_t m_windows = 0;
};
