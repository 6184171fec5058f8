/*
 * Runs an NSOpenPanel limited to folders and hands back a copy of the chosen path. One panel is
 * made with the object, serves each run and is released by the destructor.
 */
#include "Vantry/GUI/Dialogs/CFolderSelectDialog.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Dialogs/PanelPaths.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI::Dialogs {

namespace {

constexpr NSInteger kFolderPanelOK = 1;

} // namespace

CFolderSelectDialog::CFolderSelectDialog()
{
    id panel = ObjCSendClass<id>(objc_getClass("NSOpenPanel"), Sel("alloc"));
    m_Panel = static_cast<NSOpenPanel*>(ObjCSend<id>(panel, Sel("init")));
}

CFolderSelectDialog::~CFolderSelectDialog()
{
    ObjCSend(m_Panel, Sel("release"));
}

void CFolderSelectDialog::SetInitialDirectory(const char* path)
{
    Private::StoreNormalizedPath(m_InitialFolder, path);
}

bool CFolderSelectDialog::Run(IWidget* /*pParent*/, char** ppPath)
{
    if (!ppPath)
        return false;
    // Covers the autoreleased folder string and the chosen path's bytes, which Duplicate must copy
    // before the pool drains.
    GUI::Private::CAutoreleasePoolGuard pool;
    NSString* folder = Private::PanelString(m_InitialFolder.GetString());
    // An open panel chooses files and not folders by default, so both switches are needed.
    ObjCSend<void, BOOL>(m_Panel, Sel("setCanChooseDirectories:"), YES);
    ObjCSend<void, BOOL>(m_Panel, Sel("setCanChooseFiles:"), NO);
    const NSInteger answer = ObjCSend<NSInteger, id, id, id>(m_Panel, Sel("runModalForDirectory:file:types:"), folder,
                                                             nil, nil);
    // After a cancel the panel is not asked for a name, so one it may still hold is ignored.
    const char* chosen = answer == kFolderPanelOK ? Private::PanelFilename(m_Panel) : nullptr;
    if (!chosen)
        return false;
    *ppPath = Core::CCharString(chosen).Duplicate();
    return true;
}

} // namespace Vantry::GUI::Dialogs
