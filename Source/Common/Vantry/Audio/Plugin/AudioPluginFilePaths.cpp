/*
 * Derives a plug-in's factory, user and settings paths from its executable's location, the package
 * description and two user folders. Both constructors end in Compute, which fills m_Paths: factory
 * paths are only composed, while user folders are also created on disk as they are worked out.
 * GetPluginDataPathFor supplies the factory root, and GetPluginDataPath applies it to this module.
 * A user root that is not known leaves its entries as the empty texts they start as.
 */
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/System/CModuleLocation.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/StandardFolders.h"

#include <cstring>
#include <memory>

namespace Vantry::Audio::Plugin {

namespace {

constexpr const char* kDefaultMaker = "Quillon Audio";

Core::CCharString Joined(const Core::CCharString& folder, const char* name)
{
    Core::CCharString path(folder);
    System::AppendPathComponent(path, name);
    return path;
}

Core::CCharString Joined(const Core::CCharString& folder, const char* name, const char* fileName)
{
    return Joined(Joined(folder, name), fileName);
}

// Appends the name when not empty and creates the result; an empty path stays empty.
void AppendAndCreate(Core::CCharString& path, const char* name)
{
    if (path.IsEmpty())
        return;
    if (name && *name)
        System::AppendPathComponent(path, name);
    System::CreateFolder(path.GetString());
}

// The user folder of the maker's (and the sub-folder's) data; empty when the root is unknown.
Core::CCharString MakeUserFolder(const char* root, const char* maker, const char* name)
{
    Core::CCharString folder(root);
    // The empty name creates the root itself, so root, maker and name folders are made in turn,
    // each parent before its child.
    AppendAndCreate(folder, "");
    AppendAndCreate(folder, maker);
    AppendAndCreate(folder, name);
    return folder;
}

// Never called: its address only gives CModuleLocation a point inside this module, so it must stay
// defined in this binary.
void PluginDataPathAnchor()
{
}

} // namespace

char* GetPluginDataPathFor(const char* executablePath)
{
    const std::unique_ptr<char[]> folder(System::GetFolderPath(executablePath));
    const std::unique_ptr<char[]> moduleName(System::GetFileNameWithoutExtension(executablePath));
    Core::CCharString base(folder.get());
    const std::unique_ptr<char[]> folderName(System::GetLastPathComponent(base.GetString()));
    // Both folder names must match: /P/Foo.x/Contents/MacOS/Foo gives
    // /P/Foo.x/Contents/Resources/Foo data, while a MacOS folder outside Contents is treated like
    // any other and keeps the data beside the executable.
    if (std::strcmp(folderName.get(), "MacOS") == 0)
    {
        Core::CCharString contents(base);
        System::GetParentFolder(contents);
        const std::unique_ptr<char[]> contentsName(System::GetLastPathComponent(contents.GetString()));
        if (std::strcmp(contentsName.get(), "Contents") == 0)
        {
            base = contents;
            System::AppendPathComponent(base, "Resources");
            // The module name is appended below as plain text, so without this slash it would run
            // into "Resources".
            System::EnsureTrailingSlash(base);
        }
    }
    base.Append(moduleName.get());
    base.Append(" data");
    return base.Duplicate();
}

char* GetPluginDataPath()
{
    const System::CModuleLocation module(&PluginDataPathAnchor);
    return GetPluginDataPathFor(module.GetPath());
}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const DSP::IPackageInfo* pPackage)
{
    const System::CModuleLocation module(&PluginDataPathAnchor);
    char* pPreferences = nullptr;
    char* pDocuments = nullptr;
    System::GetUserPreferencesFolder(pPreferences);
    System::GetUserDocumentsFolder(pDocuments);
    // These own the folder texts until Compute returns; SUserFolders carries only plain pointers
    // to them.
    const std::unique_ptr<char[]> preferences(pPreferences);
    const std::unique_ptr<char[]> documents(pDocuments);
    Compute(pPackage, module.GetPath(), SUserFolders{preferences.get(), documents.get()});
}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const DSP::IPackageInfo* pPackage, const char* executablePath,
    const SUserFolders& userFolders)
{
    Compute(pPackage, executablePath, userFolders);
}

void CAudioPluginDllFilePaths::Compute(const DSP::IPackageInfo* pPackage, const char* executablePath,
    const SUserFolders& userFolders)
{
    const Core::CCharString factory(GetPluginDataPathFor(executablePath), true);
    m_Paths[eModelFile] = Joined(factory, "Model", "model.model");
    m_Paths[eSharedModelFile] = Joined(factory, "Model", "shared.model");
    m_Paths[eGlobalModelFile] = Joined(factory, "Model", "global.model");
    m_Paths[eManualFile] = Joined(factory, "manual.pdf");
    m_Paths[eAboutFile] = Joined(factory, "About", "about.xml");
    m_Paths[eDefaultSkinFile] = Joined(factory, "Skins", "default.xml");
    m_Paths[eFactoryData] = factory;
    m_Paths[eFactoryPresets] = Joined(factory, "Presets");
    m_Paths[eFactorySkins] = Joined(factory, "Skins");
    m_Paths[eLegal] = Joined(factory, "Legal");

    const char* maker = pPackage ? pPackage->GetManufacturer() : nullptr;
    // A missing or empty manufacturer falls back to the default, which then appears in both user
    // folders and in the package id.
    if (!maker || !*maker)
        maker = kDefaultMaker;
    const char* name = pPackage && pPackage->GetName() ? pPackage->GetName() : "";
    const char* comment = pPackage && pPackage->GetDataSubFolder() ? pPackage->GetDataSubFolder() : "";
    const std::unique_ptr<char[]> moduleName(System::GetFileNameWithoutExtension(executablePath));

    // Settings are filed under the module's file name, but documents under the package name if
    // there is one. Modules FooA and FooB that share maker and package name Foo thus keep separate
    // settings folders and share one documents folder.
    const Core::CCharString preferences = MakeUserFolder(userFolders.preferences, maker, moduleName.get());
    const Core::CCharString documents = MakeUserFolder(userFolders.documents, maker, *name ? name : moduleName.get());

    if (!documents.IsEmpty())
    {
        Core::CCharString userData(documents);
        if (*comment)
            System::AppendPathComponent(userData, comment);
        else
            System::EnsureTrailingSlash(userData);
        // Has to exist before the Skins and Presets folders are created inside it.
        System::CreateFolderRecursive(userData.GetString());
        m_Paths[eUserData] = userData;
        m_Paths[eUserSkins] = Joined(userData, "Skins");
        System::CreateFolder(m_Paths[eUserSkins].GetString());
        m_Paths[eUserPresets] = Joined(userData, "Presets");
        System::CreateFolder(m_Paths[eUserPresets].GetString());
    }

    // Both underscores are written even around empty parts: maker M, name Foo and no sub-folder
    // give "M_Foo_". The module name does not stand in for a missing package name here, as it does
    // for the documents folder.
    Core::CCharString packageId(maker);
    packageId.Append("_");
    packageId.Append(name);
    packageId.Append("_");
    packageId.Append(comment);
    m_Paths[ePackageId] = packageId;

    if (!preferences.IsEmpty())
    {
        // Only the path is composed here; the settings file itself is not created.
        m_Paths[eGlobalSettingsFile] = Joined(preferences, "global.pref");
        // Normalizes a copy, so the settings file path above is built from the folder text as it
        // was.
        Core::CCharString normalized(preferences);
        System::NormalizePath(normalized);
        System::EnsureTrailingSlash(normalized);
        m_Paths[eUserPreferences] = normalized;
    }
}

} // namespace Vantry::Audio::Plugin
