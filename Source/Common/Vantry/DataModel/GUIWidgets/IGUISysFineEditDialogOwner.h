#pragma once

namespace Vantry::GUI {
class CWindow;
}

namespace Vantry::DataModel::GUIWidgets {

// The one owner of a fine-edit dialog. A dialog never deletes itself: when its window stops
// being the key window it closes the window and tells its owner, which deletes the dialog
// later, never from inside this call.
class IGUISysFineEditDialogOwner
{
public:
    virtual void OnFineEditDialogClosed(GUI::CWindow& dialog) = 0;
    virtual ~IGUISysFineEditDialogOwner() = default;
};

} // namespace Vantry::DataModel::GUIWidgets
