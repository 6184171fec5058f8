#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"

namespace Vantry::AppEngine {
class ISkinModel;
}

namespace Vantry::Audio::Plugin {

// Keeps the persistent state of a global model in a state file: read once at construction,
// written at every change notice of the model. Owned by the model; used on its thread.
class CGlobalModelAutoLoadSaveUtility
{
public:
    // The state file is the folder joined with the model's name when that is a plain file
    // name, else with the last component of the model file path, plus ".xml".
    CGlobalModelAutoLoadSaveUtility(AppEngine::ISkinModel& model, const char* pModelFilePath,
                                    const char* pPreferencesFolder);
    ~CGlobalModelAutoLoadSaveUtility();

    CGlobalModelAutoLoadSaveUtility(const CGlobalModelAutoLoadSaveUtility&) = delete;
    CGlobalModelAutoLoadSaveUtility& operator=(const CGlobalModelAutoLoadSaveUtility&) = delete;

    // Writes the state when a change is pending; a failed write leaves the previous file whole.
    void Save();

    const Core::CCharString& GetStateFilePath() const { return m_StateFilePath; }
    const Core::CCharString& GetObjectName() const { return m_ObjectName; }

private:
    void OnStateChanged();

    AppEngine::ISkinModel& m_Model;
    bool m_bDirty = false;
    Core::CCharString m_StateFilePath;
    Core::CCharString m_ObjectName;
    Core::TCommand<CGlobalModelAutoLoadSaveUtility> m_OnStateChanged;
};

} // namespace Vantry::Audio::Plugin
