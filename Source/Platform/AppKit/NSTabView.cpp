// Tab views and their items: the selection, the selected item's view in the content area,
// the delegate told of every new selection, and a plain picture of the tabs.

#include "AppKit/AppKitInternal.h"

#include <algorithm>

namespace PlatformImpl {

namespace {

// Both Objective-C classes keep their data in a C++ state struct, made in the initialiser and
// deleted in dealloc, and the functions registered as their methods work on it. An item enters the
// tab view's ordered list through InsertItem, which also sets the item's pointer back to the tab
// view; label and view changes follow that pointer to update the display. Calls, clicks, insertion
// and removal pick an item through Select, which swaps the subview and then tells the delegate.
// ContentRect and TabRect divide the bounds for layout, clicks and drawing alike.
struct TabItemState
{
    id identifier = nullptr; // retained
    id label = nullptr;      // retained
    id view = nullptr;       // retained
    // Set while the item is in a tab view's list and nil otherwise, so InsertItem also reads it as
    // the "already in use" mark.
    id tabView = nullptr;    // not retained
};

struct TabItemObject
{
    Class isa;
    TabItemState* state;
};

struct TabViewState
{
    std::vector<id> items;  // retained
    // Holds no retain of its own: the one in items keeps it alive, so it must be cleared before
    // its item is released.
    id selected = nullptr;  // one of the items, or nil
    id delegate = nullptr;  // not retained
};

struct TabViewObject
{
    // Comes first so that NSView's code finds its own fields at the start of the object.
    ViewObject view;
    TabViewState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSTabViewItem, "NSTabViewItem", NSObject, NSObject, sizeof(TabItemObject), 0);
OBJC_BUILTIN_CLASS(NSTabView, "NSTabView", NSView, NSObject, sizeof(TabViewObject), 0);

namespace {

constexpr double kTabHeight = 24;
constexpr double kTabWidth = 100;

// Valid between init and dealloc only; outside that span the state pointer is null.
TabItemState& I(id item)
{
    return *reinterpret_cast<TabItemObject*>(item)->state;
}

TabViewState& T(id tabView)
{
    return *reinterpret_cast<TabViewObject*>(tabView)->state;
}

bool IsItem(id object)
{
    return object && Send<BOOL>(object, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSTabViewItem_class));
}

// ---- NSTabViewItem -----------------------------------------------------------------------------

id ItemInitWithIdentifier(id self, SEL, id identifier)
{
    auto* item = reinterpret_cast<TabItemObject*>(self);
    // A repeated init keeps the existing state and just resets the identifier and label.
    if (!item->state)
        item->state = new TabItemState;
    Assign(item->state->identifier, identifier);
    Assign(item->state->label, EmptyString());
    return self;
}

id ItemInit(id self, SEL)
{
    // Sent as a message rather than called directly, so a subclass's initWithIdentifier: runs for
    // a plain init too.
    return Send<id>(self, Sel("initWithIdentifier:"), static_cast<id>(nullptr));
}

void ItemDealloc(id self, SEL sel)
{
    auto* item = reinterpret_cast<TabItemObject*>(self);
    if (TabItemState* s = item->state)
    {
        for (id object : {s->identifier, s->label, s->view})
            ReleaseObject(object);
        delete s;
        item->state = nullptr;
    }
    // SendSuper gets the class that defines this method, not the object's own class; with the
    // latter a subclass instance would land here again.
    SendSuper(self, &NSTabViewItem_class, sel);
}

void ItemSetLabel(id self, SEL, id label)
{
    // Nil becomes the empty string, so DrawRect has a string object to draw for an initialised
    // item.
    Assign(I(self).label, label ? label : EmptyString());
    if (id tabView = I(self).tabView)
        Send(tabView, Sel("setNeedsDisplay:"), YES);
}

CGRect ContentRect(id tabView)
{
    CGRect bounds = ViewBounds(tabView);
    // Clamped so that a tab view lower than the tab row gives an empty area, not a negative
    // height. Bounds of 200 by 100 at the origin leave 200 by 76, with the tabs from y = 76 to
    // 100.
    bounds.size.height = std::max(0.0, bounds.size.height - kTabHeight);
    return bounds;
}

void ShowView(id tabView, id view)
{
    Send(view, Sel("setFrame:"), ContentRect(tabView));
    Send(tabView, Sel("addSubview:"), view);
}

void ItemSetView(id self, SEL, id view)
{
    TabItemState& s = I(self);
    if (view == s.view)
        return;
    // The tab view if this item is the selected one, else nil; an unselected item just stores its
    // view until Select shows it.
    id shown = s.tabView && T(s.tabView).selected == self ? s.tabView : nullptr;
    // The old view leaves the tab view before Assign gives up the item's hold on it.
    if (shown && s.view)
        Send(s.view, Sel("removeFromSuperview"));
    Assign(s.view, view);
    if (shown && view)
        ShowView(shown, view);
}

// ---- NSTabView ---------------------------------------------------------------------------------

id InitWithFrame(id self, SEL sel, CGRect frame)
{
    self = SendSuper<id>(self, &NSTabView_class, sel, frame);
    auto* tabView = reinterpret_cast<TabViewObject*>(self);
    if (self && !tabView->state)
        tabView->state = new TabViewState;
    return self;
}

void Dealloc(id self, SEL sel)
{
    auto* tabView = reinterpret_cast<TabViewObject*>(self);
    if (TabViewState* s = tabView->state)
    {
        for (id item : s->items)
        {
            // An item someone else still retains outlives the tab view, and must not point back to
            // it.
            I(item).tabView = nullptr;
            ReleaseObject(item);
        }
        delete s;
        tabView->state = nullptr;
    }
    SendSuper(self, &NSTabView_class, sel);
}

void Select(id self, id item)
{
    TabViewState& s = T(self);
    if (item == s.selected)
        return;
    if (s.selected && I(s.selected).view)
        Send(I(s.selected).view, Sel("removeFromSuperview"));
    // Changed before the redraw request and the delegate's message, so a delegate that asks for
    // the selection gets the new item.
    s.selected = item;
    if (item && I(item).view)
        ShowView(self, I(item).view);
    Send(self, Sel("setNeedsDisplay:"), YES);
    SEL told = Sel("tabView:didSelectTabViewItem:");
    id delegate = s.delegate;
    if (item && delegate && Send<BOOL>(delegate, Sel("respondsToSelector:"), told))
        Send(delegate, told, self, item);
}

void InsertItem(id self, SEL cmd, id item, NSInteger index)
{
    CheckMainThread(self, cmd);
    TabViewState& s = T(self);
    if (!IsItem(item))
        return ReportMisuse(self, cmd, "not a tab view item");
    if (I(item).tabView)
        return ReportMisuse(self, cmd, "the item is already in a tab view");
    // An index equal to the count is allowed and appends, which is what AddItem relies on.
    if (index < 0 || index > NSInteger(s.items.size()))
        return ReportMisuse(self, cmd, "index outside the items");
    RetainObject(item);
    s.items.insert(s.items.begin() + index, item);
    I(item).tabView = self;
    Send(self, Sel("setNeedsDisplay:"), YES);
    // Done last, when the item is in the list and linked, because Select may call out to the
    // delegate.
    if (!s.selected)
        Select(self, item);
}

void AddItem(id self, SEL cmd, id item)
{
    InsertItem(self, cmd, item, NSInteger(T(self).items.size()));
}

NSInteger IndexOfItem(id self, SEL, id item)
{
    const auto& items = T(self).items;
    // Compares pointers, not isEqual:.
    auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? NSNotFound : NSInteger(found - items.begin());
}

void RemoveItem(id self, SEL cmd, id item)
{
    CheckMainThread(self, cmd);
    TabViewState& s = T(self);
    NSInteger index = IndexOfItem(self, cmd, item);
    if (index == NSNotFound)
        return;
    if (s.selected == item)
    {
        if (I(item).view)
            Send(I(item).view, Sel("removeFromSuperview"));
        // Cleared by hand rather than through Select, so removing the last remaining item sends
        // the delegate nothing.
        s.selected = nullptr;
    }
    s.items.erase(s.items.begin() + index);
    I(item).tabView = nullptr;
    if (!s.selected && !s.items.empty())
        Select(self, s.items[std::min(size_t(index), s.items.size() - 1)]);
    Send(self, Sel("setNeedsDisplay:"), YES);
    // Released last, since this may free the item and the lines above still use it.
    ReleaseObject(item);
}

id ItemAtIndex(id self, SEL cmd, NSInteger index)
{
    const auto& items = T(self).items;
    if (index < 0 || index >= NSInteger(items.size()))
    {
        ReportMisuse(self, cmd, "index outside the items");
        return nullptr;
    }
    return items[size_t(index)];
}

void SelectItemAtIndex(id self, SEL cmd, NSInteger index)
{
    CheckMainThread(self, cmd);
    // The caller's selector is passed on, so a bad index is reported under the method that was
    // called.
    if (id item = ItemAtIndex(self, cmd, index))
        Select(self, item);
}

void SelectItem(id self, SEL cmd, id item)
{
    CheckMainThread(self, cmd);
    // An item from elsewhere, or nil, is ignored without a report, unlike a bad index.
    if (IndexOfItem(self, cmd, item) != NSNotFound)
        Select(self, item);
}

NSInteger NumberOfItems(id self, SEL)
{
    return NSInteger(T(self).items.size());
}

CGRect ContentRectOf(id self, SEL)
{
    return ContentRect(self);
}

// The selected view follows the content area.
void Layout(id self)
{
    id selected = T(self).selected;
    if (selected && I(selected).view)
        Send(I(selected).view, Sel("setFrame:"), ContentRect(self));
}

void SetFrame(id self, SEL sel, CGRect frame)
{
    // The superclass goes first, because Layout computes the content area from the new bounds.
    SendSuper(self, &NSTabView_class, sel, frame);
    Layout(self);
}

void SetFrameSize(id self, SEL sel, CGSize size)
{
    SendSuper(self, &NSTabView_class, sel, size);
    Layout(self);
}

// The tab at index i of n.
CGRect TabRect(id self, size_t i, size_t n)
{
    CGRect bounds = ViewBounds(self);
    // Three tabs in 240 points get min(100, 80) = 80 each, the second starting at x = 80; in 400
    // points they stay 100 wide. The max avoids a division by zero.
    double width = std::min(kTabWidth, bounds.size.width / double(std::max<size_t>(n, 1)));
    return CGRectMake(bounds.origin.x + width * double(i), CGRectGetMaxY(bounds) - kTabHeight, width, kTabHeight);
}

void MouseDown(id self, SEL, id event)
{
    if (!event)
        return;
    CGPoint point = EventLocationInView(self, event);
    const auto items = T(self).items;
    for (size_t i = 0; i < items.size(); ++i)
    {
        CGRect tab = TabRect(self, i, items.size());
        // The far edges are excluded, so a press on the line between two tabs belongs to the right
        // one.
        if (point.x >= tab.origin.x && point.x < CGRectGetMaxX(tab) && point.y >= tab.origin.y &&
            point.y < CGRectGetMaxY(tab))
            return Select(self, items[i]);
    }
}

// The tab row with the labels, the selected tab white; a frame round the content area.
void DrawRect(id self, SEL, CGRect)
{
    CGContextRef context = CurrentCGContext();
    if (!context)
        return;
    const TabViewState& s = T(self);
    CGRect content = ContentRect(self);
    FillBox(context, content, 0.98, 0.98, 0.98);
    FrameBox(context, content, 0.4);
    for (size_t i = 0; i < s.items.size(); ++i)
    {
        // The inset leaves a two-point gap between neighbouring tabs; it is for drawing only, as
        // MouseDown tests the whole rectangle.
        CGRect tab = CGRectInset(TabRect(self, i, s.items.size()), 1, 1);
        double face = s.items[i] == s.selected ? 1 : 0.85;
        FillBox(context, tab, face, face, face);
        FrameBox(context, tab, 0.4);
        DrawLabel(context, Utf8Of(I(s.items[i]).label), nullptr, tab, true, false, 0.1);
    }
}

void RegisterTabViewClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class item = &NSTabViewItem_class;
    _objc_registerBuiltinClass(item);
    // The last argument is the Objective-C type encoding (@ object, : selector, v void, q 64-bit
    // integer, d double) and has to match the function's signature.
    AddMethod(item, "initWithIdentifier:", ItemInitWithIdentifier, "@@:@");
    AddMethod(item, "init", ItemInit, "@@:");
    AddMethod(item, "dealloc", ItemDealloc, "v@:");
    AddMethod(item, "identifier", GetField<I, &TabItemState::identifier>, "@@:");
    AddMethod(item, "setLabel:", ItemSetLabel, "v@:@");
    AddMethod(item, "label", GetField<I, &TabItemState::label>, "@@:");
    AddMethod(item, "setView:", ItemSetView, "v@:@");
    AddMethod(item, "view", GetField<I, &TabItemState::view>, "@@:");
    AddMethod(item, "tabView", GetField<I, &TabItemState::tabView>, "@@:");

    Class tabView = &NSTabView_class;
    _objc_registerBuiltinClass(tabView);
    AddMethod(tabView, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(tabView, "dealloc", Dealloc, "v@:");
    AddMethod(tabView, "addTabViewItem:", AddItem, "v@:@");
    AddMethod(tabView, "insertTabViewItem:atIndex:", InsertItem, "v@:@q");
    AddMethod(tabView, "removeTabViewItem:", RemoveItem, "v@:@");
    AddMethod(tabView, "selectTabViewItemAtIndex:", SelectItemAtIndex, "v@:q");
    AddMethod(tabView, "selectTabViewItem:", SelectItem, "v@:@");
    AddMethod(tabView, "selectedTabViewItem", GetField<T, &TabViewState::selected>, "@@:");
    AddMethod(tabView, "indexOfTabViewItem:", IndexOfItem, "q@:@");
    AddMethod(tabView, "numberOfTabViewItems", NumberOfItems, "q@:");
    AddMethod(tabView, "tabViewItemAtIndex:", ItemAtIndex, "@@:q");
    AddMethod(tabView, "setDelegate:", SetField<T, &TabViewState::delegate>, "v@:@");
    AddMethod(tabView, "delegate", GetField<T, &TabViewState::delegate>, "@@:");
    AddMethod(tabView, "contentRect", ContentRectOf, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(tabView, "setFrame:", SetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(tabView, "setFrameSize:", SetFrameSize, "v@:{CGSize=dd}");
    AddMethod(tabView, "mouseDown:", MouseDown, "v@:@");
    AddMethod(tabView, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
}

// Initialising this constant runs the registration during static initialisation; the comma
// expression supplies the value.
[[maybe_unused]] const bool s_registered = (RegisterTabViewClasses(), true);

} // namespace

} // namespace PlatformImpl
