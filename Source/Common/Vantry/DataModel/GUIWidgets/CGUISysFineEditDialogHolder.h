#pragma once

// What the controls that open fine-edit dialogs own: the dialog opened last. A dialog goes when
// the next one opens, when the holder goes, or, after it told the holder that it closed, from a
// post of the holder's own that does nothing once the holder or that dialog is gone.

#include <AppKit/NSWindow.h>

#include <cstdint>
#include <memory>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/DataModel/GUIWidgets/IGUISysFineEditDialogOwner.h"
#include "Vantry/GUI/COSXThreadInvoker.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysFineEditDialogHolder : public IGUISysFineEditDialogOwner
{
public:
    // Posts go to the thread that makes the holder (the GUI thread).
    CGUISysFineEditDialogHolder();
    // Deletes the dialog held; posts still on their way do nothing.
    ~CGUISysFineEditDialogHolder() override;

    CGUISysFineEditDialogHolder(const CGUISysFineEditDialogHolder&) = delete;
    CGUISysFineEditDialogHolder& operator=(const CGUISysFineEditDialogHolder&) = delete;

    // Deletes the dialog held (a window still open is closed, ending its gesture), then holds
    // this one as its owner and opens it: made hidden in the parent window, its top-left corner
    // moved to the screen point, raised to the top-most level as the key window, and shown.
    // Answers the dialog, or null when its window could not be made (it is held all the same).
    template <class TDialog>
    TDialog* Open(std::unique_ptr<TDialog> pDialog, NSWindow* parent, const Core::C2DPoint& screenPoint)
    {
        TDialog* pOpened = pDialog.get();
        if (pOpened)
            pOpened->SetDialogOwner(this);
        return Show(std::move(pDialog), parent, screenPoint) ? pOpened : nullptr;
    }

    // Deletes the dialog held, if any.
    void Delete();
    GUI::CWindow* Get() const { return m_pDialog.get(); }

    // IGUISysFineEditDialogOwner: the dialog held is deleted from a post.
    void OnFineEditDialogClosed(GUI::CWindow& dialog) override;

private:
    class CDeletePost;

    bool Show(std::unique_ptr<GUI::CWindow> pDialog, NSWindow* parent, const Core::C2DPoint& screenPoint);

    std::unique_ptr<GUI::CWindow> m_pDialog;
    // Counts the dialogs held; a post deletes only the dialog of its count.
    std::uint64_t m_nDialogCount = 0;
    GUI::COSXThreadInvoker m_Invoker;
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::DataModel::GUIWidgets
