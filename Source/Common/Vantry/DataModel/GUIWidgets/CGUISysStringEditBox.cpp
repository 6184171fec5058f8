/*
 * Joins a text box to a held CStringControl, constructed before CTextEditBoxBase takes it since
 * THolder is the first base.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysStringEditBox::CGUISysStringEditBox(Objects::ICaptureString* pString)
    : Core::THolder<Controls::CStringControl>(pString), GUI::CTextEditBoxBase(GetHeld())
{
    SetChangeOnType(true);
}

CGUISysStringEditBox::~CGUISysStringEditBox() = default;

} // namespace Vantry::DataModel::GUIWidgets
