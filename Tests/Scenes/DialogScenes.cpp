// Scenes of the framework's dialogs: the list dialog as it opens.

#include "SceneWidget.h"

#include "Support/SnapshotScenes.h"
#include "Vantry/GUI/Dialogs/CDropDownDialog.h"

#include <objc/message.h>

#include <memory>
#include <vector>

using namespace Vantry;

namespace {

// A list dialog whose window gets a plain content widget before the dialog builds its content.
class CSceneListDialog : public GUI::Dialogs::CDropDownDialog
{
public:
    bool OnOpen(const GUI::IWindowCreateEvent& event) override
    {
        SnapshotScenes::CGraphicsWidget* pContent = SnapshotScenes::KeptWidget(nullptr);
        pContent->SetSize(Core::C2DSize(10, 10));
        id contentView = reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(GetOwnNativeWindow()),
                                                                        sel_registerName("contentView"));
        if (!pContent->CreateNativeNSView(static_cast<NSView*>(contentView)))
            return false;
        SetContentWidget(pContent, 0);
        return CDropDownDialog::OnOpen(event);
    }
};

// The dialogs live as long as the process, as the native windows may outlive a test's scope.
CSceneListDialog* KeptListDialog()
{
    static auto* kept = new std::vector<std::unique_ptr<CSceneListDialog>>;
    kept->push_back(std::make_unique<CSceneListDialog>());
    return kept->back().get();
}

// The dialog sizes itself to its content: the options' size is not used.
NSWindow* ListDialog(const SnapshotScenes::Options&)
{
    CSceneListDialog* pDialog = KeptListDialog();
    pDialog->SetTitle("VST Plug-In Shell - Select");
    pDialog->SetText("Please select the plug-in to insert:");
    for (const char* choice : {"Morlin Multi (stereo)", "Morlin Multi (mono)", "Morlin Multi (mid/side)"})
        pDialog->AddItem(choice);
    if (!pDialog->Create(static_cast<NSWindow*>(nullptr)))
        return nullptr;
    return pDialog->GetOwnNativeWindow();
}

const SnapshotScenes::Registration s_listDialog{
    "dialog-list", "The list dialog as it opens: its prompt, the list showing the first choice, Ok and Cancel",
    ListDialog};
const SnapshotScenes::Registration s_listDialogScale2{"dialog-list-scale-2", "The list dialog at backing scale 2",
                                                      ListDialog, 2};

} // namespace
