// Foreign views adopted by this module's copy of the framework, for the tests of module exit.

#include <AppKit/NSView.h>

#include "Vantry/Core/ICommand.h"
#include "Vantry/GUI/CWidgetAdapter.h"

namespace {

class CCountCommand : public Vantry::Core::ICommand
{
public:
    void Execute() override { ++m_Count; }
    int m_Count = 0;
};

// Made at load, so it outlives the adapters this module deletes at its exit.
CCountCommand s_SizeChanges;

} // namespace

// Adopts the view; its size changes are counted from then on. False when it was not adopted.
extern "C" bool VantryModuleAdoptView(NSView* view)
{
    Vantry::GUI::IWidget* pWidget = Vantry::GUI::GetWidgetForView(view);
    if (!pWidget || pWidget != Vantry::GUI::Private::FindWidgetAdapter(view))
        return false;
    pWidget->GetSizeEvent().AddListener(&s_SizeChanges);
    return true;
}

extern "C" int VantryModuleSizeChanges()
{
    return s_SizeChanges.m_Count;
}

// An adapter of the view that is let go and deleted at once; the view keeps its own class.
extern "C" bool VantryModuleAdoptAndDelete(NSView* view)
{
    auto* pAdapter = new Vantry::GUI::CWidgetAdapter(view);
    const bool adopted = pAdapter->GetNativeHandle() == view;
    pAdapter->Detach();
    delete pAdapter;
    return adopted;
}
