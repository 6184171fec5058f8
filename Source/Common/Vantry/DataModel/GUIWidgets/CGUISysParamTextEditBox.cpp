/*
 * Builds a text box on a held CParamTextControl, which exists before CTextEditBoxBase receives it
 * because THolder is the first base.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysParamTextEditBox::CGUISysParamTextEditBox(Objects::ICaptureParam* pParam)
    : Core::THolder<Controls::CParamTextControl>(pParam), GUI::CTextEditBoxBase(GetHeld())
{
    SetChangeOnType(false);
}

CGUISysParamTextEditBox::~CGUISysParamTextEditBox() = default;

} // namespace Vantry::DataModel::GUIWidgets
