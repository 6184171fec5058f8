// Weak stand-ins for the settings dialogs until their own definitions are linked in; the real
// definitions replace these without a clash.

#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"

namespace Vantry::Audio::Plugin {

__attribute__((weak)) void CAudioPluginSkinGUI::ShowPresetSettingsDialog(int /*tab*/) {}

__attribute__((weak)) void CAudioPluginSkinGUI::ShowGlobalSettingsDialog() {}

} // namespace Vantry::Audio::Plugin
