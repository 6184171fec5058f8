#pragma once

// A skin root widget under test: skins written to files of the test's own folder, a window that
// hosts the widget's view, a history that counts its steps and the texts of the load passes.

#include "ModelDocumentsTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"

#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Serialization/IHistoryManager.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SkinRootWidgetTest {

using Texts = std::vector<std::string>;

// Counts PushState; answers the restoring flag the test sets.
class CCountingHistory : public Vantry::Serialization::IHistoryManager
{
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return false; }
    void Redo() override {}
    void Undo() override {}
    void PushState() override { ++pushes; }
    void UpdateState() override {}
    void Clear() override {}
    bool IsRestoring() const override { return restoring; }
    Vantry::Core::IEventProvider& GetRedoStateChangedEvent() override { return m_Event; }
    Vantry::Core::IEventProvider& GetUndoStateChangedEvent() override { return m_Event; }
    Vantry::Core::IEventProvider& GetHistoryChangedEvent() override { return m_Event; }

    int pushes = 0;
    bool restoring = false;

private:
    Vantry::Core::CEventProvider m_Event;
};

// The whole skin of the body, with the SKIN element's attributes.
inline std::string RootSkin(const std::string& body, const std::string& attributes = "")
{
    return "<SKIN " + attributes + ">" + body + "</SKIN>";
}

// A persistent param "gain" read by nothing else.
inline const char* kGainModel = R"X(<MODEL><PARAM id="gain" min="0" max="1" default="0.25" persistent="true"/></MODEL>)X";

class CRootWidgetFixture : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        pWidget = std::make_unique<Vantry::AppEngine::CGUISkinWidget>(nullptr);
        pWidget->SetShowReport(false);
    }
    void TearDown() override
    {
        pWidget.reset();
        CloseWindow();
        AppKitTestBase::TearDown();
    }

    Vantry::AppEngine::CGUISkinWidget& Widget() { return *pWidget; }
    Vantry::AppEngine::CSkinModel& Model() { return pWidget->GetSkinData().GetSkinModel(); }
    std::string Write(const std::string& document) { return documents.Write(document); }

    // The widget's view in a new window of the size.
    void ShowInWindow(int width = 200, int height = 100)
    {
        window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height));
        ASSERT_TRUE(pWidget->CreateInView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
    }
    void CloseWindow()
    {
        if (window)
            AppKitTest::Msg(window, "close");
        window = nil;
    }
    static void RunUntilIdle() { CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode); }

    // The texts of the load log's messages of the type.
    Texts Messages(int type) const
    {
        Texts texts;
        for (const auto& entry : pWidget->GetLoadLog().GetEntries())
            if (entry.type == type)
                texts.emplace_back(entry.text.GetString());
        return texts;
    }

    Vantry::DataModel::Objects::ICaptureParam* Param(const char* pId)
    {
        return Vantry::AppEngine::FindParamById(Model().GetObjects(), pId, false);
    }

    TestSupport::CModelDocuments documents{"skinroot"};
    std::unique_ptr<Vantry::AppEngine::CGUISkinWidget> pWidget;
    id window = nil;
};

} // namespace SkinRootWidgetTest
