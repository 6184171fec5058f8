#pragma once

// The Cocoa view factory a host instantiates to open the editor: a class made at run time
// under a name unique to this module ("VantryAUCocoaViewFactory" and the module suffix),
// conforming to "AUCocoaUIBase". Its view comes from the GUI object that the instance
// hands out through the private property kGUIObjectProperty.

#include <AudioUnit/AudioUnit.h>

struct NSView;

namespace Vantry::Audio::Plugin {
class ICustomPluginGUI;
}

namespace VantryExt::AUPlugin {

// The private property holding the pointer to the instance's GUI object (8 bytes).
constexpr AudioUnitPropertyID kGUIObjectProperty = 64000;

// Makes and registers the class once per module; returns its full name (new[], the caller
// deletes it).
char* RegisterCocoaViewFactoryClass();
// The bundle holding the class (a POSIX path, not a directory) and the class name, both new
// objects the caller releases. False when the bundle location cannot be made.
bool GetCocoaViewInfo(AudioUnitCocoaViewInfo& info);
// The answer of kAudioUnitProperty_CocoaUI into the property's data: noErr, or -43 when
// the bundle location cannot be made.
OSStatus GetCocoaUIProperty(void* pData);
// The GUI object's root view, opened, retained once for the caller; null when there is none.
NSView* CreateEditorView(Vantry::Audio::Plugin::ICustomPluginGUI* pGUI);

} // namespace VantryExt::AUPlugin
