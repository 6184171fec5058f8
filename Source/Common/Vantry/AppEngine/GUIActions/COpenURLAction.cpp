/*
 * Two actions turn a skin's text into a link or path and hand it to the system to open. Their
 * factories store texts and ids in new actions, Link resolves the ids to model strings and a
 * parameter, and Execute reads the current values each time it runs. The url action remembers
 * whether a text came from the model, and such texts pass extra checks before the final call,
 * which texts from attributes skip. The directory action goes up to the parent when it is given
 * something other than a folder.
 */
#include "Vantry/AppEngine/GUIActions/COpenURLAction.h"

#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/Dialogs/NotOpenedAlert.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <sys/stat.h>
#include <strings.h>

#include <cmath>
#include <cstring>

namespace Vantry::AppEngine::GUIActions {

using Core::CCharString;

namespace {

void ReadRootFolders(System::CRootPathList& roots, const Containers::IConstNamedAttributes& attributes)
{
    CCharString text(attributes.GetValue("root_path"));
    System::NormalizePath(text);
    System::ParseRootPaths(roots, text.GetString(), ';');
}

bool HasPrefixIgnoringCase(const char* pText, const char* pPrefix)
{
    return strncasecmp(pText, pPrefix, std::strlen(pPrefix)) == 0;
}

bool EndsWithIgnoringCase(const CCharString& text, const char* pSuffix)
{
    const int length = static_cast<int>(std::strlen(pSuffix));
    // The length test comes first because the subtraction would otherwise point before the text.
    // "Foo.APP" has 7 characters and ".app" has 4, so the comparison starts at offset 3 and
    // matches.
    return text.GetLength() >= length && strcasecmp(text.GetString() + text.GetLength() - length, pSuffix) == 0;
}

// What a url taken from the model may name: a web or mail link, a folder that is not an
// application bundle, or a file that is not executable.
bool IsSafeToOpen(const CCharString& url)
{
    const char* pUrl = url.GetString();
    if (HasPrefixIgnoringCase(pUrl, "http://") || HasPrefixIgnoringCase(pUrl, "https://") ||
        HasPrefixIgnoringCase(pUrl, "mailto:"))
        return true;
    // Anything else must exist as a path, so a link of another scheme is refused unless stat finds
    // an entry by that very text.
    struct stat entry = {};
    if (url.IsEmpty() || stat(pUrl, &entry) != 0)
        return false;
    if (S_ISDIR(entry.st_mode))
    {
        CCharString name(System::GetLastPathComponent(pUrl), true);
        return !EndsWithIgnoringCase(name, ".app");
    }
    // One execute bit, be it for owner, group or others, is enough to refuse a file; sockets,
    // devices and pipes fail S_ISREG.
    return S_ISREG(entry.st_mode) && (entry.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

void Warn(Core::IMessageLog* pLog, const char* pBefore, const CCharString& value, const char* pAfter)
{
    CCharString text(pBefore);
    text.Append(value.GetString());
    text.Append(pAfter);
    LogActionWarning(pLog, text.GetString());
}

// A relative path joined to the first root (the preferred one first) under which it exists.
void ResolveAgainstRoots(const System::CRootPathList& roots, CCharString& path, int preferredRoot)
{
    System::FindRootPathIndex(roots, path, true, preferredRoot);
}

} // namespace

// Returns true whatever the lookups give, because Execute keeps the attribute's text when a string
// is null and uses no preferred root when the parameter is null.
bool COpenURLAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    LinkOptionalObject(model, m_UrlStringId, "string", pLog, m_pUrlString);
    LinkOptionalObject(model, m_ApplicationStringId, "string", pLog, m_pApplicationString);
    LinkOptionalObject(model, m_RootPathIndexParamId, "parameter", pLog, m_pRootPathIndexParam);
    return true;
}

// The texts and their from-model flags stay, so a value read earlier is still checked after the
// strings are gone.
void COpenURLAction::Unlink()
{
    m_pUrlString = nullptr;
    m_pApplicationString = nullptr;
    m_pRootPathIndexParam = nullptr;
}

void COpenURLAction::Execute()
{
    if (m_pUrlString)
    {
        m_Url = m_pUrlString->GetValue();
        m_bUrlFromModel = true;
    }
    if (m_pApplicationString)
    {
        m_Application = m_pApplicationString->GetValue();
        m_bApplicationFromModel = true;
    }
    // An application alone is enough to go on, so the url may be empty from here.
    if (m_Url.IsEmpty() && m_Application.IsEmpty())
        return;
    CCharString application = m_Application;
    System::NormalizePath(application);
    CCharString url = m_Url;
    // Without roots the url stays exactly as given, not even normalized.
    if (!System::IsPathListEmpty(m_RootFolders))
    {
        System::NormalizePath(url);
        int preferredRoot = -1;
        if (m_pRootPathIndexParam)
        {
            // Cuts the value to a whole index: with 3 roots, 1.9 picks root 1, while 3 or NaN
            // fails the test and leaves -1, no preference.
            const double index = std::trunc(m_pRootPathIndexParam->GetValue());
            if (index >= 0 && index < m_RootFolders.GetCount())
                preferredRoot = static_cast<int>(index);
        }
        ResolveAgainstRoots(m_RootFolders, url, preferredRoot);
    }
    Core::IMessageLog* pLog = GetMessageLog();
    if (m_bApplicationFromModel && !application.IsEmpty() && application != "Finder")
    {
        Warn(pLog, "OpenUrl: the application \"", application,
             "\" from a model string is not used; the default application opens the url.");
        // With no url there is nothing left to open once the application is dropped, so the user
        // is told and the action ends.
        if (url.IsEmpty())
        {
            GUI::Dialogs::ShowNotOpenedAlert(application.GetString(),
                                             "Applications named by a skin's values are not started.");
            return;
        }
        application = "";
    }
    // Tests the text after the roots are applied, the same one that is opened below; an earlier
    // test would judge a relative path by the working directory.
    if (m_bUrlFromModel && !url.IsEmpty() && !IsSafeToOpen(url))
    {
        Warn(pLog, "OpenUrl: \"", url,
             "\" from a model string is not opened: only web and mail links, existing folders and files that "
             "are not programs are.");
        GUI::Dialogs::ShowNotOpenedAlert(url.GetString(), "Only web and mail links, existing folders and files "
                                                          "that are not programs open from a skin's values.");
        return;
    }
    GUI::Dialogs::OpenOrShowNotOpened(url.GetString(), application.GetString());
}

ICustomAction* COpenURLActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new COpenURLAction;
    pAction->SetMessageLog(GetMessageLog());
    pAction->m_Url = attributes.GetValue("url");
    pAction->m_Application = attributes.GetValue("application");
    pAction->m_UrlStringId = attributes.GetValue("url_string_id");
    pAction->m_ApplicationStringId = attributes.GetValue("application_string_id");
    pAction->m_RootPathIndexParamId = attributes.GetValue("root_path_index_param_id");
    ReadRootFolders(pAction->m_RootFolders, attributes);
    return pAction;
}

bool COpenDirectoryAction::Link(IAppModelConnect& model)
{
    LinkOptionalObject(model, m_UrlStringId, "string", GetMessageLog(), m_pUrlString);
    return true;
}

void COpenDirectoryAction::Unlink()
{
    m_pUrlString = nullptr;
}

void COpenDirectoryAction::Execute()
{
    if (m_pUrlString)
        m_Url = m_pUrlString->GetValue();
    CCharString path = m_Url;
    System::NormalizePath(path);
    ResolveAgainstRoots(m_RootFolders, path, -1);
    if (path.IsEmpty())
        return;
    // A file or a missing path is replaced by its parent, so /a/b.txt opens /a.
    if (!System::IsFolder(path.GetString()))
        System::GetParentFolder(path);
    GUI::Dialogs::OpenOrShowNotOpened(path.GetString(), nullptr);
}

ICustomAction* COpenDirectoryActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new COpenDirectoryAction;
    pAction->SetMessageLog(GetMessageLog());
    pAction->m_Url = attributes.GetValue("url");
    pAction->m_UrlStringId = attributes.GetValue("url_string_id");
    ReadRootFolders(pAction->m_RootFolders, attributes);
    return pAction;
}

} // namespace Vantry::AppEngine::GUIActions
