#pragma once

// The system param and string widgets' tests: model objects that log their gestures and
// writes, and a window with a plain host widget for the native controls.

#include <cstdio>
#include <string>
#include <vector>

#include "DataModel/Controls/ControlsTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/EventTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

namespace SysWidgetsTest {

using TestSupport::CFunctionCommand;

// A model object whose gestures and writes are logged: "begin", "set <value>", "end".
template <class TObject>
class TRecording
{
public:
    TRecording()
        : m_Begin([this] { log.push_back("begin"); }),
          m_Set([this] { log.push_back("set " + Text(object.GetValue())); }),
          m_End([this] { log.push_back("end"); })
    {
        object.GetBeginCaptureEvent().AddListener(&m_Begin);
        object.GetValueSetEvent().AddListener(&m_Set);
        object.GetEndCaptureEvent().AddListener(&m_End);
    }
    ~TRecording()
    {
        object.GetBeginCaptureEvent().RemoveAllListeners(&m_Begin);
        object.GetValueSetEvent().RemoveAllListeners(&m_Set);
        object.GetEndCaptureEvent().RemoveAllListeners(&m_End);
    }
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    int Count(const std::string& entry) const
    {
        int count = 0;
        for (const std::string& logged : log)
            count += logged == entry ? 1 : 0;
        return count;
    }

    TObject object;
    std::vector<std::string> log;

private:
    static std::string Text(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    static std::string Text(const char* value) { return value ? value : "(null)"; }

    CFunctionCommand m_Begin;
    CFunctionCommand m_Set;
    CFunctionCommand m_End;
};

using CRecordingParam = TRecording<Vantry::DataModel::Objects::CCaptureParam>;
using CRecordingString = TRecording<Vantry::DataModel::Objects::CCaptureString>;

// A window (key, 200 x 100) whose content holds a plain host widget of its size.
class SysWidgetsWindowTest : public WidgetTest::WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
        host.SetSize(Vantry::Core::C2DSize(200, 100));
        ASSERT_TRUE(host.CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    bool Create(Vantry::GUI::CWidget& widget) { return widget.CreateIn(static_cast<Vantry::GUI::IWidget*>(&host)); }
    static void ClickOn(Vantry::GUI::IWidget& widget)
    {
        EventTest::Click(widget.GetNativeHandle(), CGPointMake(5, 5));
    }

    WidgetTest::CTestWidget host;
};

} // namespace SysWidgetsTest
