// Scenes of native controls: a small settings panel.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CCheckBoxBase.h"
#include "Vantry/GUI/Widgets/CDropDownListWidgetBase.h"

#include <memory>

using namespace Vantry;

namespace {

// Shows a small settings panel of native controls in a borderless window and registers it as a
// snapshot scene. SettingsPanel takes a kept SPanel, creates the host's view inside the window's
// content view, and then creates each control inside the host. The control classes act as their
// own event handlers and ignore what they receive, so the panel only displays state.
class CPanelHost : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

class CPanelCheckBox : public GUI::CCheckBoxBase, public GUI::IButtonEventsHandler
{
public:
    // The object is its own handler, so the handler lives exactly as long as the check box.
    GUI::IButtonEventsHandler& GetEventsHandler() override { return *this; }
    void OnClick() override {}
};

class CPanelList : public GUI::CDropDownListWidgetBase, public GUI::IDropDownListEventsHandler
{
public:
    GUI::IDropDownListEventsHandler& GetEventsHandler() override { return *this; }
    void OnSelectionBegin() override {}
    void OnSelectionChanged(int) override {}
    void OnSelectionEnd() override {}
};

struct SPanel
{
    // The host comes first because members are destroyed in reverse order, which would take the
    // controls down before their parent.
    CPanelHost host;
    CPanelCheckBox loop;
    CPanelList quality;
    GUI::CButton cancel;
    GUI::CButton ok;
};

// The controls live as long as the process: the windows may outlive a test's scope.
SPanel* KeptPanel()
{
    static auto* kept = new std::vector<std::unique_ptr<SPanel>>;
    kept->push_back(std::make_unique<SPanel>());
    return kept->back().get();
}

NSWindow* SettingsPanel(const SnapshotScenes::Options& options)
{
    // A width or height that is zero or negative counts as unset and falls back to 220 by 110. The
    // controls keep fixed positions whatever the size.
    const double width = options.width > 0 ? options.width : 220;
    const double height = options.height > 0 ? options.height : 110;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    SPanel* pPanel = KeptPanel();
    pPanel->host.SetSize(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)));
    // The host's view must exist before the CreateIn calls below, which use the host as parent. If
    // it fails, the window is closed and null returned, while the panel stays kept.
    if (!pPanel->host.CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    auto* pParent = static_cast<GUI::IWidget*>(&pPanel->host);
    pPanel->loop.SetPosition(Core::C2DPoint(10, 10));
    pPanel->loop.SetSize(Core::C2DSize(120, 18));
    pPanel->loop.SetText("Loop playback");
    pPanel->loop.CreateIn(pParent);
    pPanel->loop.SetChecked(true);
    pPanel->quality.SetPosition(Core::C2DPoint(10, 38));
    pPanel->quality.SetSize(Core::C2DSize(120, 25));
    pPanel->quality.CreateIn(pParent);
    for (const char* item : {"Draft", "Normal", "High"})
        pPanel->quality.AddItem(item);
    // The index counts from zero, so 1 picks "Normal"; the items have to be added before one can
    // be selected.
    pPanel->quality.SelectItem(1);
    pPanel->cancel.SetPosition(Core::C2DPoint(40, 75));
    pPanel->cancel.SetText("Cancel");
    pPanel->cancel.CreateIn(pParent);
    pPanel->ok.SetPosition(Core::C2DPoint(130, 75));
    pPanel->ok.SetText("OK");
    pPanel->ok.SetDefault(true);
    pPanel->ok.CreateIn(pParent);
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_settingsPanel{"controls-settings-panel",
                                                   "A check box, a drop-down list and two push buttons, OK the default",
                                                   SettingsPanel};

} // namespace
