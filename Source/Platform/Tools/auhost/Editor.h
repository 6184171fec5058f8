#pragma once

// The plug-in's editor as an Audio Unit host opens it (the Cocoa view factory of
// kAudioUnitProperty_CocoaUI), shown in an offscreen window and taken as a picture.

#include <AudioToolbox/AudioToolbox.h>

#include <string>

namespace AUHost {

// The screen's backing scale (1 or 2) for the windows made from now on; keeps the screen's
// size (VANTRY_SCREEN's or the default one).
void SetEditorScale(double scale);

// Opens the instance's editor in a window of the view's size, runs the main run loop for
// kEditorSettleSeconds so that the editor takes the plug-in's current state and redraws,
// and answers the window's content as PNG bytes. Throws CFailure (status 4, "no editor")
// when the instance offers no view, with the texts of the alerts the plug-in showed.
std::string EditorPicture(AudioUnit unit, const std::string& trackName);

constexpr double kEditorSettleSeconds = 0.5;

// The instance's editor in a titled window shown by the X11 presenter. Throws CFailure: status 4
// ("no editor") without a view, status 1 when no presenter shows the window.
class CEditorWindow
{
public:
    CEditorWindow(AudioUnit unit, const std::string& trackName);
    ~CEditorWindow();
    CEditorWindow(const CEditorWindow&) = delete;
    CEditorWindow& operator=(const CEditorWindow&) = delete;

    // False once the user closed the window.
    bool IsOpen() const;

private:
    void Close();

    void* mWindow = nullptr;
    void* mView = nullptr;
};

} // namespace AUHost
