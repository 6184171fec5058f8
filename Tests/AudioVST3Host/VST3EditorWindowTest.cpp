// The editor of a hosted VST3 plug-in shown in the plug-in editor window: the window's content
// area takes the view's size when it opens and follows the view's resize requests.

#include "AudioVST3Host/VST3HostTestSupport.h"
#include "Platform/AppKitTestFixture.h"

#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Audio/VST3Host/CVST3EditorAdapter.h"

#include <gtest/gtest.h>

#include <string>

namespace VST3EditorWindowTest {

using namespace VST3HostTest;
using namespace Steinberg;
using Vantry::Audio::PluginHost::CPluginEditorWindow;
using Vantry::Audio::VST3Host::CVST3EditorAdapter;

CGSize VST3EditorWindowContentSize(const CPluginEditorWindow& window)
{
    return AppKitTest::MsgRect(AppKitTest::Msg<id>(window.GetOwnNativeWindow(), "contentView"), "frame").size;
}

class VST3EditorWindow : public AppKitTestBase
{
protected:
    // An adapter holding the only reference to a view that is 640 x 480 before attaching and
    // 800 x 600 once attached.
    CVST3EditorAdapter* MakeAdapter()
    {
        TestVST3ViewConfig config{};
        config.platformTypes = kTestVST3ViewNSView;
        config.sizeBefore = {0, 0, 640, 480};
        config.sizeAttached = {0, 0, 800, 600};
        m_controller.Module().SetView(&config);
        IPlugView* view = m_controller.Get()->createView(Vst::kEditorViewType);
        EXPECT_NE(view, nullptr);
        auto* adapter = new CVST3EditorAdapter(view);
        if (view)
            view->release();
        return adapter;
    }

    CTestVST3Controller m_controller;
};

TEST_F(VST3EditorWindow, TheContentAreaFollowsTheViewsResizeRequests)
{
    CVST3EditorAdapter* adapter = MakeAdapter();
    {
        CPluginEditorWindow window(nullptr);
        ASSERT_TRUE(window.SetEditor(adapter, nullptr, nullptr));
        CGSize content = VST3EditorWindowContentSize(window);
        EXPECT_EQ(content.width, 800);
        EXPECT_EQ(content.height, 600);

        const ViewRect rect{10, 20, 530, 420};
        EXPECT_EQ(m_controller.Module().ViewRequestResize(kTestVST3ResizeOwnView, &rect), kResultOk);
        content = VST3EditorWindowContentSize(window);
        EXPECT_EQ(content.width, 520);
        EXPECT_EQ(content.height, 400);
        EXPECT_STREQ(window.GetTitle(), "Plug-In");

        window.Close();
        EXPECT_FALSE(window.IsCreated());
        ASSERT_FALSE(m_controller.Module().Calls().empty());
        EXPECT_EQ(m_controller.Module().Calls().back(), "view.removed");
    }
    adapter->DetachView();
    EXPECT_EQ(adapter->release(), 0u);
}

} // namespace VST3EditorWindowTest
