#pragma once

// Foreign views as widgets: a view the framework did not make (the host's view, a hosted
// plug-in's editor view) is adopted by switching its class to a subclass of its own class
// that carries the native widget's methods, and is given its own class back when the
// adapter lets it go.

#include "Vantry/GUI/CWidget.h"
#include "Vantry/System/IObjectAdapter.h"

namespace Vantry::GUI {

using IObjectAdapter = System::IObjectAdapter;

class CWidgetAdapter : public CWidgetBase, public virtual IObjectAdapter
{
public:
    // Adopts the view unless it already leads to a framework widget (then the adapter has no
    // view). The view's class becomes "GUIWidgetAdapter" (module class name), "_" and the
    // name of its own class.
    explicit CWidgetAdapter(NSView* view);
    // Gives a view still held its own class back first.
    ~CWidgetAdapter() override;

    // Removes the view from its superview and lets it go with its own class (the view may be
    // deallocated meanwhile); the adapter stays alive without a view, as after Detach.
    void Close() override;
    void ReservedOperationB() override {}
    void SetDrawMode(int) override {}
    // The view's "dealloc": the view gets its own class back and the adapter deletes itself.
    void OnDealloc(INativeEvent& event) override;
    // Lets the view go with its own class; the adapter stays alive without a view.
    void Detach() override;
};

// The view's framework widget: a widget's own view, an adopted view, or else a new adapter of
// the view, which from then on belongs to the view (it deletes itself when the view is
// deallocated). Null for nil and for an object that is not a view.
IWidget* GetWidgetForView(NSView* view);

namespace Private {

// The adapter that adopted the view, or null; any thread.
CWidgetAdapter* FindWidgetAdapter(NSView* view);

} // namespace Private

} // namespace Vantry::GUI
