/*
 * Drives a Cocoa open or save panel by Objective-C messages and returns the chosen path as a copy.
 * The title goes straight to the panel, while the other settings wait in members until Run, which
 * applies them, calls RunPanel and completes the file name. The derived classes create and release
 * the panel and send the message that runs it; the base class does the rest.
 */
#include "Vantry/GUI/Dialogs/CFileDialog.h"

#include <cstring>

#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Dialogs/PanelPaths.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::GUI::Dialogs {

using Core::CCharString;
using GUI::Private::CAutoreleasePoolGuard;
using namespace Private;

namespace {

constexpr NSInteger kPanelOK = 1;
constexpr NSUInteger kInitialTypesCapacity = 3;

// alloc and init give an owned reference, which the derived class's destructor releases.
NSSavePanel* NewPanel(const char* className)
{
    id panel = ObjCSendClass<id>(objc_getClass(className), Sel("alloc"));
    return static_cast<NSSavePanel*>(ObjCSend<id>(panel, Sel("init")));
}

// Whether the last component of the path has a '.'.
bool NameHasDot(const char* path)
{
    // For "/a.b/song" the search starts at "song" and finds no dot. A path without a slash is
    // searched from its start.
    const char* slash = std::strrchr(path, '/');
    return std::strchr(slash ? slash + 1 : path, '.') != nullptr;
}

} // namespace

CFileDialog::CFileDialog(NSSavePanel* panel) : m_Panel(panel)
{
}

CFileDialog::~CFileDialog()
{
    // Only the types array is released here. The derived destructor has already run and released
    // the panel, so m_Panel must not be used in this body. With no array the message goes to nil
    // and does nothing.
    ObjCSend(m_AllowedTypes, Sel("release"));
}

void CFileDialog::SetTitle(const char* title)
{
    CAutoreleasePoolGuard pool;
    NSString* text = title ? GUI::Private::NSStringForDisplay(title) : nil;
    ObjCSend<void, id>(m_Panel, Sel("setTitle:"), text);
    // The display string is owned here, so it is released once the panel has been given it.
    ObjCSend(text, Sel("release"));
}

void CFileDialog::SetInitialDirectory(const char* path)
{
    StoreNormalizedPath(m_InitialFolder, path);
}

void CFileDialog::SetInitialFileName(const char* path)
{
    StoreNormalizedPath(m_InitialFile, path);
}

void CFileDialog::SetFileTypes(const char* /*description*/, const char* patterns)
{
    CAutoreleasePoolGuard pool;
    // The array is kept between calls, so a second call adds its types to those of the first.
    if (!m_AllowedTypes)
    {
        id array = ObjCSendClass<id>(objc_getClass("NSMutableArray"), Sel("alloc"));
        m_AllowedTypes = static_cast<NSMutableArray*>(
            ObjCSend<id>(array, Sel("initWithCapacity:"), kInitialTypesCapacity));
    }
    const CCharString source(patterns);
    Core::CCharStringTokenizer tokens(source, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
    {
        CCharString type(tokens.GetToken());
        // "*.wav" becomes "wav", and "*.*" becomes "*", which the next test takes as every type.
        type.ReplaceAll("*.", "");
        if (type.IsEmpty() || type == "*")
        {
            // Dropping the array also discards types from earlier calls. The panels are then given
            // nil, which means no restriction.
            ObjCSend(m_AllowedTypes, Sel("release"));
            m_AllowedTypes = nullptr;
            return;
        }
        // A type that is not UTF-8 could never match a file name: it is left out.
        if (NSString* text = PanelString(type.GetString()))
            ObjCSend<void, id>(m_AllowedTypes, Sel("addObject:"), text);
    }
}

void CFileDialog::SetUnusedOption(bool /*option*/)
{
}

void CFileDialog::SetDefaultExtension(const char* extension)
{
    m_DefaultExtension = extension;
}

void CFileDialog::SetTreatPackagesAsDirectories(bool treat)
{
    m_bTreatPackagesAsDirectories = treat;
}

bool CFileDialog::Run(IWidget* /*pParent*/, char** ppPath)
{
    if (!ppPath)
        return false;
    // The pool has to outlive the panel's strings: the folder and file passed to it are
    // autoreleased, and the chosen path is read from a string object. Duplicate copies the text
    // before the pool drains on return.
    CAutoreleasePoolGuard pool;
    *ppPath = nullptr;
    ObjCSend<void, BOOL>(m_Panel, Sel("setTreatsFilePackagesAsDirectories:"), m_bTreatPackagesAsDirectories ? YES : NO);
    if (!RunPanel())
        return false;
    const char* chosen = PanelFilename(m_Panel);
    if (!chosen)
        return false;
    CCharString path(chosen);
    // Only the file's own name decides: a dot in a folder name does not stand for an extension.
    if (!m_DefaultExtension.IsEmpty() && !NameHasDot(chosen))
    {
        // With the default extension "wav", "/a/song" becomes "/a/song.wav", while "/a/song.mid"
        // stays as it is.
        path.Append(".");
        path.AppendString(m_DefaultExtension);
    }
    *ppPath = path.Duplicate();
    return true;
}

// Works on copies, so the stored settings are the same for the next run. An initial file with a
// slash, such as "/music/a.wav", is split and its folder replaces the initial one; a bare "a.wav"
// is paired with the initial folder when there is one.
void CFileDialog::GetPanelFolderAndFile(NSString*& folder, NSString*& file) const
{
    CCharString folderPath(m_InitialFolder);
    CCharString filePath(m_InitialFile);
    if (!filePath.IsEmpty() && (folderPath.IsEmpty() || filePath.FindChar('/') >= 0))
    {
        folderPath = CCharString(System::GetFolderPath(m_InitialFile.GetString()), true);
        filePath = CCharString(System::GetLastPathComponent(m_InitialFile.GetString()), true);
    }
    folder = PanelString(folderPath.GetString());
    file = PanelString(filePath.GetString());
}

CFileOpenDialog::CFileOpenDialog() : CFileDialog(NewPanel("NSOpenPanel"))
{
}

CFileOpenDialog::~CFileOpenDialog()
{
    ObjCSend(GetPanel(), Sel("release"));
}

bool CFileOpenDialog::RunPanel()
{
    NSString* folder = nil;
    NSString* file = nil;
    GetPanelFolderAndFile(folder, file);
    return ObjCSend<NSInteger, id, id, id>(GetPanel(), Sel("runModalForDirectory:file:types:"), folder, file,
                                           GetAllowedTypes()) == kPanelOK;
}

CFileSaveDialog::CFileSaveDialog() : CFileDialog(NewPanel("NSSavePanel"))
{
}

CFileSaveDialog::~CFileSaveDialog()
{
    ObjCSend(GetPanel(), Sel("release"));
}

bool CFileSaveDialog::RunPanel()
{
    NSString* folder = nil;
    NSString* file = nil;
    GetPanelFolderAndFile(folder, file);
    // Unlike the open panel's message, the one below has no types argument, so they are set
    // beforehand. Sending nil also lifts a restriction left by an earlier run.
    ObjCSend<void, id>(GetPanel(), Sel("setAllowedFileTypes:"), GetAllowedTypes());
    return ObjCSend<NSInteger, id, id>(GetPanel(), Sel("runModalForDirectory:file:"), folder, file) == kPanelOK;
}

} // namespace Vantry::GUI::Dialogs
