/*
 * Keeps one dialog window at a time and deletes a closed one from a posted command, because the
 * dialog is still inside its own call when it reports the close. Each deletion raises a count, and
 * a post acts only if the count is still the one it was made with.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"

#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {

NSThread* CurrentThread()
{
    return static_cast<NSThread*>(
        GUI::ObjCSendClass<id>(objc_getClass("NSThread"), sel_registerName("currentThread")));
}

} // namespace

class CGUISysFineEditDialogHolder::CDeletePost : public virtual Core::ICommand
{
public:
    CDeletePost(System::CLivenessToken::CShare liveness, CGUISysFineEditDialogHolder* pHolder, std::uint64_t dialog)
        : m_Liveness(std::move(liveness)), m_pHolder(pHolder), m_nDialog(dialog)
    {
    }

    void Execute() override
    {
        m_Liveness.RunIfAlive([this] {
            // If dialog 3 closes but another replaces it before the post runs, the count is
            // already 4 and the new dialog stays.
            if (m_pHolder->m_nDialogCount == m_nDialog)
                m_pHolder->Delete();
        });
    }

private:
    System::CLivenessToken::CShare m_Liveness;
    // Touched only while the token lives.
    CGUISysFineEditDialogHolder* m_pHolder;
    std::uint64_t m_nDialog;
};

CGUISysFineEditDialogHolder::CGUISysFineEditDialogHolder() : m_Invoker(CurrentThread()) {}

CGUISysFineEditDialogHolder::~CGUISysFineEditDialogHolder()
{
    // Comes first, so that a post can no longer reach the holder while it is being taken apart.
    m_Liveness.Kill();
    Delete();
}

void CGUISysFineEditDialogHolder::Delete()
{
    // Held no longer while it goes, so that nothing reached from its destructor finds it here.
    std::unique_ptr<GUI::CWindow> pDialog = std::move(m_pDialog);
    ++m_nDialogCount;
    pDialog.reset();
}

bool CGUISysFineEditDialogHolder::Show(std::unique_ptr<GUI::CWindow> pDialog, NSWindow* parent,
                                       const Core::C2DPoint& screenPoint)
{
    Delete();
    m_pDialog = std::move(pDialog);
    GUI::CWindow* pWindow = m_pDialog.get();
    if (!pWindow)
        return false;
    // Kept hidden until it has been placed, so it does not appear at its creation position first.
    pWindow->SetVisible(false);
    if (!pWindow->Create(parent))
        return false;
    pWindow->SetPosition(screenPoint);
    pWindow->ShowTopMost();
    pWindow->SetVisible(true);
    return true;
}

void CGUISysFineEditDialogHolder::OnFineEditDialogClosed(GUI::CWindow& dialog)
{
    // A dialog that has already been replaced may still report its close; it must not cost the
    // present one its life.
    if (&dialog != m_pDialog.get())
        return;
    m_Invoker.InvokeAsync(new CDeletePost(m_Liveness.GetShare(), this, m_nDialogCount), true);
}

} // namespace Vantry::DataModel::GUIWidgets
