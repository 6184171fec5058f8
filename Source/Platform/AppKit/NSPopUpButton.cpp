// Pop-up buttons and their cells: the selected item of the menu, and the menu presented
// through the scripted responder.

#include "AppKit/AppKitInternal.h"


namespace PlatformImpl {

// Builds the pop-up cell and its button as Objective-C classes out of plain C++ functions, which
// are attached to class objects while the program loads. The cell's CellState holds the menu, the
// selected item and the flags; the button mostly forwards messages to its cell. The selection is
// kept as an item, not an index, so index and title are worked out from the menu when asked for. A
// click runs from MouseDown into Track, which presents the menu, selects the choice and sends an
// action before it returns.
extern objc_class NSButtonCell_class, NSButtonCell_meta;
extern objc_class NSButton_class, NSButton_meta;

// Neither class adds instance fields: the sizes are those of the shared cell and control objects,
// and the pop-up's settings live in CellState.
OBJC_BUILTIN_CLASS(NSPopUpButtonCell, "NSPopUpButtonCell", NSButtonCell, NSObject, sizeof(CellObject), 0);
OBJC_BUILTIN_CLASS(NSPopUpButton, "NSPopUpButton", NSButton, NSObject, sizeof(ControlObject), 0);

namespace {

// Points kept free at the right of the box. The title's rectangle ends where this strip begins,
// and the arrow starts 4 points into it.
constexpr double kArrowSpace = 18;

void Redraw(id cell)
{
    // A cell that is not in a view has nothing to redraw.
    if (id view = CellOf(cell).controlView)
        Send(view, Sel("setNeedsDisplay:"), YES);
}

// A missing menu counts as empty, so the range check in SelectItemAtIndex refuses index 0 as well
// when there is no menu.
NSInteger Count(id menu)
{
    return menu ? Send<NSInteger>(menu, Sel("numberOfItems")) : 0;
}

// ---- NSPopUpButtonCell ------------------------------------------------------------------------

id InitTextCell(id self, SEL sel, id text)
{
    self = SendSuper<id>(self, &NSPopUpButtonCell_class, sel, text);
    CellState& s = CellOf(self);
    // The menu comes from alloc and init, so the cell already owns this reference and must not
    // retain it again.
    if (!s.menu)
        s.menu = Send<id>(Send<id>(objc_getClass("NSMenu"), Sel("alloc")), Sel("initWithTitle:"), EmptyString());
    return self;
}

id InitTextCellPullsDown(id self, SEL, id text, BOOL pullsDown)
{
    // Sent as a message, not called directly, so that a subclass's initTextCell: still runs before
    // the flag is set.
    self = Send<id>(self, Sel("initTextCell:"), text);
    CellOf(self).pullsDown = pullsDown != NO;
    return self;
}

void SetPullsDown(id self, SEL, BOOL flag)
{
    // BOOL is a char in the method encodings; the comparison turns a value such as 2 into plain
    // true.
    CellOf(self).pullsDown = flag != NO;
    Redraw(self);
}

BOOL PullsDown(id self, SEL)
{
    return CellOf(self).pullsDown ? YES : NO;
}

void SetAutoenablesItems(id self, SEL, BOOL flag)
{
    // The flag is stored in the cell as well as passed on, so the getter can answer without a
    // menu.
    CellOf(self).autoenablesItems = flag != NO;
    if (id menu = CellOf(self).menu)
        Send(menu, Sel("setAutoenablesItems:"), flag);
}

BOOL AutoenablesItems(id self, SEL)
{
    return CellOf(self).autoenablesItems ? YES : NO;
}

void SetAltersState(id self, SEL, BOOL flag)
{
    CellOf(self).altersStateOfSelectedItem = flag != NO;
}

BOOL AltersState(id self, SEL)
{
    return CellOf(self).altersStateOfSelectedItem ? YES : NO;
}

void SetMenu(id self, SEL, id menu)
{
    CellState& s = CellOf(self);
    Assign(s.menu, menu);
    // The selected item belonged to the menu being replaced. Setting the same menu again clears
    // the selection too.
    Assign(s.selectedItem, nullptr);
    Redraw(self);
}

void SetArrowPosition(id self, SEL, NSUInteger position)
{
    CellOf(self).arrowPosition = position;
    Redraw(self);
}

NSInteger IndexOfSelectedItem(id self, SEL)
{
    CellState& s = CellOf(self);
    if (!s.selectedItem || !s.menu)
        return -1;
    // The menu is asked each time, since items can be removed from it without the cell being told.
    return Send<NSInteger>(s.menu, Sel("indexOfItem:"), s.selectedItem);
}

// The selected item while it is in the menu.
id SelectedItem(id self, SEL cmd)
{
    // Tests the index first, because the field can still hold an item that has left the menu.
    return IndexOfSelectedItem(self, cmd) >= 0 ? CellOf(self).selectedItem : nullptr;
}

void SelectItem(id self, SEL cmd, id item)
{
    CellState& s = CellOf(self);
    if (s.altersStateOfSelectedItem)
    {
        // The old item goes off before the new one goes on. Selecting the item already selected
        // therefore ends with its state on; the other order would leave it off.
        if (id old = SelectedItem(self, cmd))
            Send(old, Sel("setState:"), NSInteger(NSControlStateValueOff));
        if (item)
            Send(item, Sel("setState:"), NSInteger(NSControlStateValueOn));
    }
    // A null item clears the selection. Membership in the menu is not checked here;
    // IndexOfSelectedItem finds that out later.
    Assign(s.selectedItem, item);
    Redraw(self);
}

void SelectItemAtIndex(id self, SEL cmd, NSInteger index)
{
    CheckMainThread(self, cmd);
    id menu = CellOf(self).menu;
    // Handled before the range check, which would otherwise report -1 as misuse.
    if (index == -1)
        return SelectItem(self, cmd, nullptr);
    // With three items 0 to 2 pass, while 3 and -2 are reported and the selection stays as it was.
    if (index < 0 || index >= Count(menu))
        return ReportMisuse(self, cmd, "index outside the menu");
    SelectItem(self, cmd, Send<id>(menu, Sel("itemAtIndex:"), index));
}

NSInteger NumberOfItems(id self, SEL)
{
    return Count(CellOf(self).menu);
}

id ItemAtIndex(id self, SEL, NSInteger index)
{
    return Send<id>(CellOf(self).menu, Sel("itemAtIndex:"), index);
}

void AddItemWithTitle(id self, SEL cmd, id title)
{
    CellState& s = CellOf(self);
    // The item gets no action of its own, which is what makes Track send the control's action when
    // it is chosen.
    id item = Send<id>(s.menu, Sel("addItemWithTitle:action:keyEquivalent:"), title, static_cast<SEL>(nullptr),
                       EmptyString());
    // Adding three titles to an empty pop-up leaves the first selected, as the later ones find a
    // selection. A pull-down selects nothing here.
    if (item && !s.pullsDown && !SelectedItem(self, cmd))
        SelectItem(self, cmd, item);
    Redraw(self);
}

void RemoveAllItems(id self, SEL)
{
    CellState& s = CellOf(self);
    Send(s.menu, Sel("removeAllItems"));
    // Cleared directly rather than through SelectItem, so no item's state is changed.
    Assign(s.selectedItem, nullptr);
    Redraw(self);
}

// The title shown: the selected item's, the first item's for a pull-down.
id TitleOfSelectedItem(id self, SEL cmd)
{
    CellState& s = CellOf(self);
    id item = SelectedItem(self, cmd);
    // Overrides the selection for a pull-down. When its menu is empty, SelectedItem has already
    // given null and the title is the empty string.
    if (s.pullsDown && Count(s.menu) > 0)
        item = Send<id>(s.menu, Sel("itemAtIndex:"), NSInteger(0));
    return item ? Send<id>(item, Sel("title")) : EmptyString();
}

void Synchronize(id self, SEL)
{
    // The title is not stored but read from the menu on drawing, so a redraw is enough to bring it
    // up to date.
    Redraw(self);
}

void SetObjectValue(id self, SEL, id value)
{
    // A null value becomes -1 and clears the selection. ObjectValue answers -1 when nothing is
    // selected, so its result can be given back here.
    NSInteger index = value ? Send<NSInteger>(value, Sel("integerValue")) : -1;
    Send(self, Sel("selectItemAtIndex:"), index);
}

id ObjectValue(id self, SEL cmd)
{
    return Send<id>(objc_getClass("NSNumber"), Sel("numberWithInteger:"), IndexOfSelectedItem(self, cmd));
}

// The rectangle (the view's coordinates) on the screen; false when the view is in no window.
bool ScreenRectOf(id view, CGRect rect, CGRect& out)
{
    id window = view ? Send<id>(view, Sel("window")) : nullptr;
    // The output stays untouched on failure; Track relies on this to keep its anchor at the middle
    // of the screen.
    if (!window)
        return false;
    // Converting to a null view gives window coordinates, and the window's origin then moves them
    // to the screen: (20, 30) in a window at (100, 200) becomes (120, 230).
    out = SendRect(view, Sel("convertRect:toView:"), rect, static_cast<id>(nullptr));
    const CGRect frame = SendRect(window, Sel("frame"));
    out.origin.x += frame.origin.x;
    out.origin.y += frame.origin.y;
    return true;
}

// Presents the menu; a choice selects its item and sends the action before this returns.
// Over the button where it has a window (a pop-up shows its selected item there); at the
// anchor given (screen points) with nothing highlighted; else at the middle of the screen.
void Track(id self, const CGRect* given = nullptr)
{
    CellState& s = CellOf(self);
    if (!s.enabled || !s.menu)
        return;
    // The action sent below may drop the last other reference to the cell, whose state is still
    // read after the menu closes.
    RetainObject(self);
    const CGRect screen = ScreenFrame();
    // An empty rectangle at the screen's centre, replaced below when there is a given anchor or
    // the view has a window.
    CGRect anchor = CGRectMake(CGRectGetMidX(screen), CGRectGetMidY(screen), 0, 0);
    id highlighted = s.pullsDown ? nullptr : SelectedItem(self, Sel("selectedItem"));
    if (given)
    {
        anchor = *given;
        highlighted = nullptr;
    }
    else
        ScreenRectOf(s.controlView, SendRect(s.controlView, Sel("bounds")), anchor);
    id chosen = PresentMenu(s.menu, highlighted, anchor, given == nullptr);
    if (chosen)
    {
        // Held until the action has been sent, since handling it may remove the item from the
        // menu.
        RetainObject(chosen);
        // An item of a sub-menu has a different menu: it is not selected, but its action is still
        // sent. Selecting comes first so that the action's receiver reads the new selection.
        if (!s.pullsDown && Send<id>(chosen, Sel("menu")) == s.menu)
            SelectItem(self, Sel("selectItem:"), chosen);
        if (SEL action = Send<SEL>(chosen, Sel("action")))
            SendActionFrom(action, Send<id>(chosen, Sel("target")), chosen);
        else if (s.action)
            SendActionFrom(s.action, s.target, s.controlView);
        ReleaseObject(chosen);
    }
    ReleaseObject(self);
}

// The menu's top-left corner at the frame's top-left corner in the view.
void PerformClickWithFrame(id self, SEL cmd, CGRect frame, id view)
{
    CheckMainThread(self, cmd);
    CGRect onScreen{};
    // Without a window for the given view, falls back to the placing Track does from the cell's
    // own view.
    if (!ScreenRectOf(view, frame, onScreen))
        return Track(self);
    // Screen y grows upward, so the top edge is the largest y: a frame at (100, 200) that is 24
    // high gives the anchor (100, 224).
    const CGRect anchor = CGRectMake(onScreen.origin.x, CGRectGetMaxY(onScreen), 0, 0);
    Track(self, &anchor);
}

// ---- NSPopUpButton ----------------------------------------------------------------------------

id ClassCellClass(id, SEL)
{
    // Registered on the metaclass, so it answers the class message cellClass with the pop-up's
    // cell class.
    return reinterpret_cast<id>(&NSPopUpButtonCell_class);
}

// The control's own set-up, without the push button's title.
id InitWithFrame(id self, SEL sel, CGRect frame)
{
    // Passing NSButton's class starts the search above NSButton, so its own initWithFrame: is
    // skipped. Passing NSPopUpButton's class would run it.
    return SendSuper<id>(self, &NSButton_class, sel, frame);
}

id InitWithFramePullsDown(id self, SEL, CGRect frame, BOOL pullsDown)
{
    self = Send<id>(self, Sel("initWithFrame:"), frame);
    if (self)
        Send(CellOfControl(self), Sel("setPullsDown:"), pullsDown);
    return self;
}

id ButtonItemAtIndex(id self, SEL sel, NSInteger index)
{
    // Takes an argument and returns a result, unlike the messages handed to ToCell and FromCell.
    // The selector received is the one sent on to the cell.
    return Send<id>(CellOfControl(self), sel, index);
}

void MouseDown(id self, SEL, id)
{
    if (id cell = CellOfControl(self))
        Track(cell);
}

// Bound to dragging and releasing the mouse: the menu is already finished when MouseDown returns,
// so these events must not reach the inherited button handling.
void Ignore(id, SEL, id)
{
}

// A box with the shown title and an arrow mark at its right.
void DrawRect(id self, SEL, CGRect)
{
    CGContextRef context = CurrentCGContext();
    id cell = CellOfControl(self);
    if (!context || !cell)
        return;
    CellState& s = CellOf(cell);
    CGRect box = CGRectInset(ViewBounds(self), 1, 1);
    // A disabled cell draws its frame, arrow and title in a lighter grey.
    double ink = s.enabled ? 0.1 : 0.6;
    FillBox(context, box, 0.97, 0.97, 0.97);
    FrameBox(context, box, ink);
    if (s.arrowPosition != NSPopUpNoArrow)
    {
        double x = CGRectGetMaxX(box) - kArrowSpace + 4;
        double y = s.arrowPosition == NSPopUpArrowAtBottom ? box.origin.y + 4
                                                            : box.origin.y + box.size.height / 2 - 2;
        // Stacks rows 9, 7, 5 and 3 points wide, each one point further in and one point lower in
        // y, which forms a small triangle.
        for (int row = 0; row < 4; ++row)
            FillBox(context, CGRectMake(x + row, y + 3 - row, 9 - 2 * row, 1), ink, ink, ink);
    }
    CGRect text = box;
    text.origin.x += 6;
    text.size.width -= 6 + kArrowSpace;
    // Asked by message, so a subclass that overrides the title is drawn with its own.
    std::string title = Utf8Of(Send<id>(cell, Sel("titleOfSelectedItem")));
    DrawLabel(context, title, s.font, text, false, Send<BOOL>(self, Sel("isFlipped")) != NO, ink);
}

void RegisterPopUpClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cell = &NSPopUpButtonCell_class;
    _objc_registerBuiltinClass(cell);
    // Each encoding lists the result, self, the selector and then the arguments, and has to match
    // the C++ function: "@@:@c" below returns an object and takes an object and a BOOL.
    AddMethod(cell, "initTextCell:", InitTextCell, "@@:@");
    AddMethod(cell, "initTextCell:pullsDown:", InitTextCellPullsDown, "@@:@c");
    AddMethod(cell, "setPullsDown:", SetPullsDown, "v@:c");
    AddMethod(cell, "pullsDown", PullsDown, "c@:");
    AddMethod(cell, "setAutoenablesItems:", SetAutoenablesItems, "v@:c");
    AddMethod(cell, "autoenablesItems", AutoenablesItems, "c@:");
    AddMethod(cell, "setAltersStateOfSelectedItem:", SetAltersState, "v@:c");
    AddMethod(cell, "altersStateOfSelectedItem", AltersState, "c@:");
    AddMethod(cell, "menu", GetField<CellOf, &CellState::menu>, "@@:");
    AddMethod(cell, "setMenu:", SetMenu, "v@:@");
    AddMethod(cell, "setArrowPosition:", SetArrowPosition, "v@:Q");
    AddMethod(cell, "arrowPosition", GetField<CellOf, &CellState::arrowPosition>, "Q@:");
    AddMethod(cell, "selectItemAtIndex:", SelectItemAtIndex, "v@:q");
    AddMethod(cell, "selectItem:", SelectItem, "v@:@");
    AddMethod(cell, "indexOfSelectedItem", IndexOfSelectedItem, "q@:");
    AddMethod(cell, "selectedItem", SelectedItem, "@@:");
    AddMethod(cell, "numberOfItems", NumberOfItems, "q@:");
    AddMethod(cell, "itemAtIndex:", ItemAtIndex, "@@:q");
    AddMethod(cell, "addItemWithTitle:", AddItemWithTitle, "v@:@");
    AddMethod(cell, "removeAllItems", RemoveAllItems, "v@:");
    AddMethod(cell, "titleOfSelectedItem", TitleOfSelectedItem, "@@:");
    // The cell's title is the computed one, so it shares the function with titleOfSelectedItem.
    AddMethod(cell, "title", TitleOfSelectedItem, "@@:");
    AddMethod(cell, "synchronizeTitleAndSelectedItem", Synchronize, "v@:");
    AddMethod(cell, "setObjectValue:", SetObjectValue, "v@:@");
    AddMethod(cell, "objectValue", ObjectValue, "@@:");
    AddMethod(cell, "performClickWithFrame:inView:", PerformClickWithFrame,
              "v@:{CGRect={CGPoint=dd}{CGSize=dd}}@");

    Class button = &NSPopUpButton_class;
    _objc_registerBuiltinClass(button);
    AddMethod(&NSPopUpButton_meta, "cellClass", ClassCellClass, "#@:");
    AddMethod(button, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(button, "initWithFrame:pullsDown:", InitWithFramePullsDown, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}c");
    AddMethod(button, "setPullsDown:", ToCell<BOOL>, "v@:c");
    AddMethod(button, "pullsDown", FromCell<BOOL>, "c@:");
    AddMethod(button, "setAutoenablesItems:", ToCell<BOOL>, "v@:c");
    AddMethod(button, "autoenablesItems", FromCell<BOOL>, "c@:");
    AddMethod(button, "setAltersStateOfSelectedItem:", ToCell<BOOL>, "v@:c");
    AddMethod(button, "menu", FromCell<id>, "@@:");
    AddMethod(button, "setMenu:", ToCell<id>, "v@:@");
    AddMethod(button, "selectItemAtIndex:", ToCell<NSInteger>, "v@:q");
    AddMethod(button, "selectItem:", ToCell<id>, "v@:@");
    AddMethod(button, "indexOfSelectedItem", FromCell<NSInteger>, "q@:");
    AddMethod(button, "selectedItem", FromCell<id>, "@@:");
    AddMethod(button, "numberOfItems", FromCell<NSInteger>, "q@:");
    AddMethod(button, "itemAtIndex:", ButtonItemAtIndex, "@@:q");
    AddMethod(button, "addItemWithTitle:", ToCell<id>, "v@:@");
    AddMethod(button, "removeAllItems", FromCell<void>, "v@:");
    AddMethod(button, "titleOfSelectedItem", FromCell<id>, "@@:");
    AddMethod(button, "synchronizeTitleAndSelectedItem", FromCell<void>, "v@:");
    AddMethod(button, "mouseDown:", MouseDown, "v@:@");
    AddMethod(button, "mouseDragged:", Ignore, "v@:@");
    AddMethod(button, "mouseUp:", Ignore, "v@:@");
    AddMethod(button, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
}

// Initialising this constant runs the registration while the program loads; the comma expression
// only supplies a value to store.
[[maybe_unused]] const bool s_registered = (RegisterPopUpClasses(), true);

} // namespace

} // namespace PlatformImpl
