/*
 * Mirrors one model's persistent state in an XML file. Construction settles the file name, loads
 * what the file holds and only then listens for changes; each later notice marks the state dirty
 * and saves it at once. The object name serves both as the file's base name and as the key inside
 * the document, so reading and writing must share it.
 */
#include "Vantry/Audio/Plugin/CGlobalModelAutoLoadSaveUtility.h"

#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"
#include "Vantry/System/PathUtilities.h"

#include <cstring>
#include <memory>

namespace Vantry::Audio::Plugin {

namespace {

constexpr const char* kRootName = "Global";

// A name that joined to a folder stays a file of that folder.
bool IsPlainFileName(const char* pName)
{
    // "Main" passes; "a/b", ".." and an empty name do not, and the constructor then falls back to
    // the model file's name.
    return pName != nullptr && *pName != '\0' && std::strchr(pName, '/') == nullptr &&
           std::strcmp(pName, ".") != 0 && std::strcmp(pName, "..") != 0;
}

} // namespace

CGlobalModelAutoLoadSaveUtility::CGlobalModelAutoLoadSaveUtility(AppEngine::ISkinModel& model,
                                                                 const char* pModelFilePath,
                                                                 const char* pPreferencesFolder)
    : m_Model(model), m_StateFilePath(pPreferencesFolder),
      m_OnStateChanged(this, &CGlobalModelAutoLoadSaveUtility::OnStateChanged)
{
    // The object name is the state file's name without ".xml".
    const char* pName = model.GetName();
    // Declared outside the branch because pName may point into it until the name has been copied
    // below.
    std::unique_ptr<char[]> file;
    if (!IsPlainFileName(pName))
    {
        file.reset(System::GetLastPathComponent(pModelFilePath));
        pName = file.get();
    }
    m_ObjectName = pName;
    System::AppendPathComponent(m_StateFilePath, pName);
    m_StateFilePath.Append(".xml");

    Serialization::CXmlDataObject document(kRootName, Serialization::eXmlLayoutAttributes);
    // If the file cannot be loaded, the model keeps the state it came with.
    if (document.LoadFile(m_StateFilePath.GetString()))
        document.ReadObject(m_ObjectName.GetString(), m_Model);
    // Added after the load, so changes made by reading do not write the file straight back.
    m_Model.GetPersistentStateChangedEvent().AddListener(&m_OnStateChanged);
}

CGlobalModelAutoLoadSaveUtility::~CGlobalModelAutoLoadSaveUtility()
{
    m_Model.GetPersistentStateChangedEvent().RemoveAllListeners(&m_OnStateChanged);
}

void CGlobalModelAutoLoadSaveUtility::OnStateChanged()
{
    m_bDirty = true;
    Save();
}

void CGlobalModelAutoLoadSaveUtility::Save()
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    Serialization::CXmlDataObject document(kRootName, Serialization::eXmlLayoutAttributes);
    // The file is replaced only once the model has been written into the document.
    if (document.WriteObject(m_ObjectName.GetString(), m_Model))
        Serialization::SaveXmlFileReplacing(document, m_StateFilePath.GetString());
}

} // namespace Vantry::Audio::Plugin
