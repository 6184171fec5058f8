#pragma once

// Native widgets for the widget tests: a plain widget whose targets, graphics and opening
// answer are set by the test, inside a titled window made for each test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include "EventTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace WidgetTest {

using ObjcTest::ClassObject;
using ObjcTest::Msg;
using TestSupport::CFunctionCommand;

class CTestWidget : public Vantry::GUI::CWidget
{
public:
    Vantry::Graphics::I2DGraphics* pGraphics = nullptr;
    Vantry::GUI::IMouseTarget* pMouseTarget = nullptr;
    Vantry::GUI::IKeyboardTarget* pKeyboardTarget = nullptr;
    bool openAnswer = true;
    int opens = 0;

    bool CreateNativeView(Vantry::GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    Vantry::Graphics::I2DGraphics* GetGraphics() const override { return pGraphics; }
    Vantry::GUI::IMouseTarget* GetMouseTarget() override
    {
        return pMouseTarget ? pMouseTarget : CWidget::GetMouseTarget();
    }
    Vantry::GUI::IKeyboardTarget* GetKeyboardTarget() override
    {
        return pKeyboardTarget ? pKeyboardTarget : CWidget::GetKeyboardTarget();
    }
    bool OnOpen(const Vantry::GUI::IWindowCreateEvent& event) override
    {
        ++opens;
        return CWidget::OnOpen(event) && openAnswer;
    }
    bool IsPending() const { return m_bRedrawPending; }
};

// Counts an event's notifications for as long as it lives.
class CCounter
{
public:
    explicit CCounter(Vantry::Core::IEventProvider& provider) : m_pProvider(&provider)
    {
        provider.AddListener(&m_Command);
    }
    ~CCounter()
    {
        Vantry::Core::ICommand* pCommand = &m_Command;
        if (m_pProvider)
            m_pProvider->RemoveListener(pCommand, false);
    }
    CCounter(const CCounter&) = delete;
    CCounter& operator=(const CCounter&) = delete;
    // The provider is going away first.
    void Forget() { m_pProvider = nullptr; }
    int Count() const { return m_Command.GetRuns(); }

private:
    Vantry::Core::IEventProvider* m_pProvider;
    CFunctionCommand m_Command;
};

class WidgetWindowTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        NSCursorTestReset();
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
        Msg(window, "makeKeyAndOrderFront:", nil);
        content = Msg<id>(window, "contentView");
    }
    void TearDown() override
    {
        Msg(window, "close");
        NSEventTestReset();
        NSCursorTestReset();
        AppKitTestBase::TearDown();
    }
    // Runs the main loop until nothing is left to do.
    static void RunUntilIdle() { CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode); }
    CGRect Frame(id view) { return AppKitTest::MsgRect(view, "frame"); }

    id window = nil;
    id content = nil;
};

} // namespace WidgetTest
