// Scenes of the native controls bound to params and strings: a small settings panel of them,
// its list open on its items, and an open fine-edit dialog over the window that opened it.

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"

#include <objc/runtime.h>
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamFineEditDialog.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"

#include <memory>
#include <utility>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using DataModel::Objects::CCaptureParam;

namespace {

class CSysPanelHost : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// A param of the type and range at the value, named.
void SetUpSysParam(CCaptureParam& param, const char* name, unsigned int type, double max, double value)
{
    DataModel::Objects::CParamInfo& info = param.GetDescription();
    info.SetName(name);
    info.SetType(type);
    info.SetMin(0.0);
    info.SetMax(max);
    param.SetValue(value);
}

// The model objects and widgets of a panel: they live as long as the process, as the windows
// may outlive a test's scope in the snapshot tool.
struct SSysPanel
{
    SSysPanel()
    {
        SetUpSysParam(loop, "Loop", 0, 1.0, 1.0);
        SetUpSysParam(bypass, "Bypass", 0, 1.0, 0.0);
        SetUpSysParam(solo, "Solo", 0, 1.0, 1.0);
        SetUpSysParam(quality, "Quality", 1, 2.0, 1.0);
        quality.GetDescription().SetValueToText(new DataModel::Objects::CEnumToText("Draft;Normal;High", 0), true);
        SetUpSysParam(gain, "Gain", 2, 10.0, 2.5);
        name.SetValue("Preset 1");
    }

    CCaptureParam loop;
    CCaptureParam bypass;
    CCaptureParam solo;
    CCaptureParam quality;
    CCaptureParam gain;
    DataModel::Objects::CCaptureString name;
    CSysPanelHost host;
    CGUISysParamCheckBox loopBox{&loop};
    CGUISysParamCheckBox bypassBox{&bypass};
    CGUISysParamCheckBox soloBox{&solo};
    CGUISysParamDropDownList qualityList{&quality};
    CGUISysParamTextEditBox gainBox{&gain};
    CGUISysStringEditBox nameBox{&name};
};

SSysPanel* KeptSysPanel()
{
    static auto* kept = new std::vector<std::unique_ptr<SSysPanel>>;
    kept->push_back(std::make_unique<SSysPanel>());
    return kept->back().get();
}

void PlaceSysWidget(GUI::CWidget& widget, GUI::IWidget& parent, int x, int y, int width, int height)
{
    widget.SetPosition(Core::C2DPoint(x, y));
    widget.SetSize(Core::C2DSize(width, height));
    widget.CreateIn(&parent);
}

// Three check boxes (on, off, and on with the push-button look), the list, the param's and the
// string's text boxes.
NSWindow* NewSysPanelWindow(SSysPanel& panel)
{
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 240, 130), NSWindowStyleMaskBorderless);
    panel.host.SetSize(Core::C2DSize(240, 130));
    if (!panel.host.CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))))
    {
        AppKitTest::Msg(window, "close");
        return nullptr;
    }
    GUI::IWidget& parent = panel.host;
    panel.loopBox.SetText("Loop");
    PlaceSysWidget(panel.loopBox, parent, 10, 10, 100, 18);
    panel.bypassBox.SetText("Bypass");
    PlaceSysWidget(panel.bypassBox, parent, 10, 34, 100, 18);
    panel.soloBox.SetText("Solo");
    panel.soloBox.SetPushButtonLook(true);
    PlaceSysWidget(panel.soloBox, parent, 10, 60, 100, 24);
    PlaceSysWidget(panel.qualityList, parent, 125, 8, 105, 25);
    PlaceSysWidget(panel.gainBox, parent, 125, 40, 105, 23);
    PlaceSysWidget(panel.nameBox, parent, 125, 70, 105, 23);
    return static_cast<NSWindow*>(window);
}

NSWindow* SysPanel(const SnapshotScenes::Options&)
{
    return NewSysPanelWindow(*KeptSysPanel());
}

// The panel with its list's menu open, its selected item highlighted, as the screen shows it.
NSWindow* SysPanelListOpen(const SnapshotScenes::Options&)
{
    SSysPanel* pPanel = KeptSysPanel();
    NSWindow* host = NewSysPanelWindow(*pPanel);
    if (!host)
        return nullptr;
    AppKitTest::Msg(host, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    NSWindow* picture = nullptr;
    AppKitModalEntry entry;
    entry.kind = AppKitModalKind::Menu;
    entry.cancel = true;
    entry.action = [&picture, host] {
        NSWindow* const shown[] = {host, NSMenuTestTrackedWindowAt(0)};
        picture = NSWindowTestNewScreenPicture(shown, 2);
    };
    AppKitTestScript(std::move(entry));
    id popUp = reinterpret_cast<id>(pPanel->qualityList.GetNativeHandle());
    // A click on the button, as the pop-up button handles it.
    using MouseDown = void (*)(id, SEL, id);
    SEL mouseDown = sel_registerName("mouseDown:");
    reinterpret_cast<MouseDown>(method_getImplementation(class_getInstanceMethod(
        reinterpret_cast<Class>(objc_getClass("NSPopUpButton")), mouseDown)))(popUp, mouseDown, nullptr);
    AppKitTest::Msg(host, "close");
    return picture;
}

// A knob's window with the fine-edit dialog of its param open over it.
struct SSysDialogScene
{
    SSysDialogScene() { SetUpSysParam(cutoff, "Cut-off", 2, 10.0, 2.5); }

    CCaptureParam cutoff;
    DataModel::Controls::CParamControl control{&cutoff};
    CGUISysFineEditDialogHolder holder;
};

NSWindow* SysFineEditDialog(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<SSysDialogScene>>;
    kept->push_back(std::make_unique<SSysDialogScene>());
    SSysDialogScene& scene = *kept->back();
    id parent = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 120), NSWindowStyleMaskBorderless);
    AppKitTest::Msg(parent, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    // The parent's top-left corner is at (100, 860) from the screen's top-left; the dialog
    // opens 40 pixels right of it and 50 down.
    CGUISysParamFineEditDialog* pDialog =
        scene.holder.Open(std::make_unique<CGUISysParamFineEditDialog>(scene.control), static_cast<NSWindow*>(parent),
                          Core::C2DPoint(140, 910));
    NSWindow* picture = nullptr;
    if (pDialog)
    {
        NSWindow* const shown[] = {static_cast<NSWindow*>(parent), pDialog->GetOwnNativeWindow()};
        picture = NSWindowTestNewScreenPicture(shown, 2);
    }
    AppKitTest::Msg(parent, "close");
    scene.holder.Delete();
    return picture;
}

const SnapshotScenes::Registration s_sysPanel{
    "syswidgets-panel",
    "Param check boxes on, off and on with the push-button look, a param list, a param and a string text box",
    SysPanel};
const SnapshotScenes::Registration s_sysPanelListOpen{"syswidgets-panel-list-open",
                                                      "The panel with the param list open on its items",
                                                      SysPanelListOpen};
const SnapshotScenes::Registration s_sysFineEditDialog{
    "syswidgets-fine-edit-dialog", "A param fine-edit dialog open over the window that opened it", SysFineEditDialog};

} // namespace
