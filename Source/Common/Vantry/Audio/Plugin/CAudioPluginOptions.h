#pragma once

namespace Vantry::Audio::Plugin {

// Behaviour switches of a plug-in, filled by the product's options hook; the defaults are
// those of an empty record.
struct CAudioPluginOptions
{
    // False: writing the state succeeds without writing anything.
    bool saveState = true;
    // Maximum number of undo snapshots (-1 unlimited, 0 no history).
    int historyMaxCount = 128;
    // Handed unchanged to the GUI object.
    bool guiOption1 = true;
    // 0 off; 1 look a missing stored preset up again among the factory presets; 2 decide at
    // construction.
    int defaultPresetMode = 2;
    bool guiOption2 = true;
    bool guiOption3 = false;
    bool guiOption4 = true;
    bool guiOption5 = false;
    bool guiOption6 = false;
    bool customPropertiesOnGUIThread = false;
    bool programChangeOnGUIThread = false;
};

} // namespace Vantry::Audio::Plugin
