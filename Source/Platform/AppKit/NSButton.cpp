// Buttons: push buttons, check boxes and radio buttons, clicked by the mouse or by
// performClick:, each drawing a plain picture of itself.

#include "AppKit/AppKitInternal.h"

#include <cmath>

namespace PlatformImpl {

// Implements buttons as a control that keeps its type, bezel style, state and highlight in a cell.
// Pressing and dragging change just the highlight; a release inside the button and performClick:
// both end in Click, which moves the state on and then sends the action. State changes go through
// the cell's setState:, which normalises the value and asks the control view to redraw, and
// DrawRect paints from that same cell. Both classes are registered by a static initialiser.
OBJC_BUILTIN_CLASS(NSButtonCell, "NSButtonCell", NSActionCell, NSObject, sizeof(CellObject), 0);
OBJC_BUILTIN_CLASS(NSButton, "NSButton", NSControl, NSObject, sizeof(ControlObject), 0);

namespace {

APPKIT_STRING_CONSTANT(s_defaultTitle, "Button");

constexpr double kBoxSide = 14; // check box and radio mark

// The types whose state flips on a click. Radio buttons are left out because a click can just turn
// them on, so Click tests for them separately. DrawRect also uses this to decide whether a push
// button's state darkens its face.
bool Toggles(NSUInteger type)
{
    return type == NSButtonTypePushOnPushOff || type == NSButtonTypeToggle || type == NSButtonTypeSwitch ||
           type == NSButtonTypeOnOff;
}

bool HasMark(NSUInteger type)
{
    return type == NSButtonTypeSwitch || type == NSButtonTypeRadio;
}

void Redraw(id cell)
{
    // A cell without a control view has nothing to redraw.
    if (id view = CellOf(cell).controlView)
        Send(view, Sel("setNeedsDisplay:"), YES);
}

// ---- NSButtonCell ------------------------------------------------------------------------------

void SetButtonType(id self, SEL, NSUInteger type)
{
    CellOf(self).buttonType = type;
    Redraw(self);
}

void SetBezelStyle(id self, SEL, NSUInteger style)
{
    CellOf(self).bezelStyle = style;
    Redraw(self);
}

NSUInteger BezelStyle(id self, SEL)
{
    return CellOf(self).bezelStyle;
}

void SetAllowsMixedState(id self, SEL, BOOL flag)
{
    CellState& s = CellOf(self);
    s.allowsMixedState = flag != NO;
    // Keeps the rule that a cell which disallows the mixed state is never left in it.
    if (!s.allowsMixedState && s.state == NSControlStateValueMixed)
        s.state = NSControlStateValueOn;
}

BOOL AllowsMixedState(id self, SEL)
{
    return CellOf(self).allowsMixedState ? YES : NO;
}

void SetState(id self, SEL, NSInteger state)
{
    CellState& s = CellOf(self);
    // Stores nothing but off, on or mixed. A value such as 7 becomes on, and mixed becomes on too
    // unless the cell allows it.
    if (state == NSControlStateValueMixed)
        s.state = s.allowsMixedState ? state : NSControlStateValueOn;
    else
        s.state = state == NSControlStateValueOff ? state : NSControlStateValueOn;
    Redraw(self);
}

void SetObjectValue(id self, SEL, id value)
{
    // A nil value counts as 0, which is off. The result goes through setState: so that it is
    // normalised and redrawn like any other state.
    NSInteger state = value ? Send<NSInteger>(value, Sel("integerValue")) : 0;
    Send(self, Sel("setState:"), state);
}

id ObjectValue(id self, SEL)
{
    return Send<id>(objc_getClass("NSNumber"), Sel("numberWithInteger:"), CellOf(self).state);
}

// The state after a click: on, off, mixed (when allowed), on again; a radio button turns on.
NSInteger NextState(const CellState& s)
{
    if (s.buttonType == NSButtonTypeRadio)
        return NSControlStateValueOn;
    if (s.state == NSControlStateValueOn)
        return NSControlStateValueOff;
    if (s.state == NSControlStateValueOff && s.allowsMixedState)
        return NSControlStateValueMixed;
    // Reached from mixed, or from off when mixed is not allowed. So the cycle is on, off, mixed,
    // on with the mixed state and on, off, on without it.
    return NSControlStateValueOn;
}

// ---- NSButton ----------------------------------------------------------------------------------

id ClassCellClass(id, SEL)
{
    return reinterpret_cast<id>(&NSButtonCell_class);
}

id InitWithFrame(id self, SEL sel, CGRect frame)
{
    // The lookup starts above NSButton itself, not above the object's own class; otherwise an
    // instance of a subclass would come back to this method.
    self = SendSuper<id>(self, &NSButton_class, sel, frame);
    if (self)
        Send(CellOfControl(self), Sel("setTitle:"), reinterpret_cast<id>(&s_defaultTitle.object));
    return self;
}

// A click of an enabled button: the state moves on, then the action goes out.
void Click(id self)
{
    id cell = CellOfControl(self);
    // This check also covers performClick:, which does none of its own.
    if (!cell || !CellOf(cell).enabled)
        return;
    // The action may drop the last other reference to the button; this one keeps it alive until
    // the send has returned.
    Send(self, Sel("retain"));
    CellState& s = CellOf(cell);
    // The state changes before the action goes out, so a handler that reads it sees the new value.
    // Types that neither toggle nor are radio buttons send the action with their state untouched.
    if (Toggles(s.buttonType) || s.buttonType == NSButtonTypeRadio)
        Send(cell, Sel("setState:"), NextState(s));
    SendActionFrom(CellOf(cell).action, CellOf(cell).target, self);
    Send(self, Sel("release"));
}

// The argument is ignored: the action's sender is the button itself.
void PerformClick(id self, SEL cmd, id)
{
    CheckMainThread(self, cmd);
    Click(self);
}

void SetHighlighted(id self, bool highlighted)
{
    // Callers must have checked that the control has a cell.
    CellState& s = CellOf(CellOfControl(self));
    // A drag delivers many events; this way just those that cross the button's edge cause a
    // redraw.
    if (s.highlighted == highlighted)
        return;
    s.highlighted = highlighted;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

void MouseDown(id self, SEL, id)
{
    id cell = CellOfControl(self);
    if (cell && CellOf(cell).enabled)
        SetHighlighted(self, true);
}

void MouseDragged(id self, SEL, id event)
{
    id cell = CellOfControl(self);
    // Dragging out of the button removes the highlight and dragging back in restores it, so the
    // user can see whether a release would click.
    if (cell && CellOf(cell).enabled && event)
        SetHighlighted(self, PointInView(self, EventLocationInView(self, event)));
}

// The press ends: a release inside the button clicks it.
void MouseUp(id self, SEL, id event)
{
    id cell = CellOfControl(self);
    if (!cell || !CellOf(cell).enabled || !event)
        return;
    // Cleared before the click, so the button already counts as released while its action runs.
    SetHighlighted(self, false);
    if (PointInView(self, EventLocationInView(self, event)))
        Click(self);
}

// A square box, filled in the middle when on, a bar across when mixed.
void DrawCheckMark(CGContextRef context, CGRect mark, NSInteger state, double ink)
{
    FillBox(context, mark, 1, 1, 1);
    FrameBox(context, mark, ink);
    // With the 14-point mark this leaves a 6 by 6 square for on; the further inset below makes it
    // a 6 by 2 bar for mixed.
    CGRect inner = CGRectInset(mark, 4, 4);
    if (state == NSControlStateValueOn)
        FillBox(context, inner, ink, ink, ink);
    else if (state == NSControlStateValueMixed)
        FillBox(context, CGRectInset(inner, 0, 2), ink, ink, ink);
}

// A circle, with a dot in the middle when on and a bar across when mixed.
void DrawRadioMark(CGContextRef context, CGRect mark, NSInteger state, double ink)
{
    cairo_t* cr = CairoOf(context);
    const double cx = mark.origin.x + mark.size.width / 2;
    const double cy = mark.origin.y + mark.size.height / 2;
    const double radius = mark.size.width / 2;
    cairo_save(cr);
    // Drops any path left in the context, which the arc would otherwise join with a line.
    cairo_new_path(cr);
    // The outline is 1 wide and centred on the path, so a radius of 6.5 puts its outer edge at 7,
    // exactly the edge of a 14-point mark.
    cairo_arc(cr, cx, cy, radius - 0.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Keeps the circle's path for the outline; the stroke then consumes it, so the dot or bar
    // starts from an empty path.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, ink, ink, ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (state == NSControlStateValueOn)
    {
        cairo_arc(cr, cx, cy, radius / 2 - 0.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    else if (state == NSControlStateValueMixed)
    {
        cairo_rectangle(cr, cx - radius / 2, cy - 1, radius, 2);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// A box with the title for push buttons; a mark and the title beside it for check boxes and
// radio buttons. Disabled buttons draw grey.
void DrawRect(id self, SEL, CGRect)
{
    CGContextRef context = CurrentCGContext();
    id cell = CellOfControl(self);
    if (!context || !cell)
        return;
    CellState& s = CellOf(cell);
    CGRect bounds = ViewBounds(self);
    bool flipped = Send<BOOL>(self, Sel("isFlipped")) != NO;
    double ink = s.enabled ? 0.1 : 0.6;
    std::string title = Utf8Of(s.title);
    if (HasMark(s.buttonType))
    {
        // Centres the mark vertically: in a button 22 high it starts 4 from the edge.
        double y = bounds.origin.y + (bounds.size.height - kBoxSide) / 2;
        CGRect mark = CGRectMake(bounds.origin.x + 2, y, kBoxSide, kBoxSide);
        if (s.buttonType == NSButtonTypeRadio)
            DrawRadioMark(context, mark, s.state, ink);
        else
            DrawCheckMark(context, mark, s.state, ink);
        CGRect text = bounds;
        // The mark covers 2 to 16, so text starting at 20 leaves a gap of 4. The width shrinks by
        // the same 20, which keeps the right edge in place.
        text.origin.x += kBoxSide + 6;
        text.size.width -= kBoxSide + 6;
        DrawLabel(context, title, s.font, text, false, flipped, ink);
        return;
    }
    // Mixed darkens a toggling button just as on does. For other push buttons the highlight alone
    // counts, whatever their state.
    bool on = s.highlighted || (Toggles(s.buttonType) && s.state != NSControlStateValueOff);
    double face = on ? 0.75 : 0.95;
    CGRect box = CGRectInset(bounds, 1, 1);
    FillBox(context, box, face, face, face);
    FrameBox(context, box, ink);
    id window = WindowOfView(self);
    // The window keeps a cell as its default, not a button, so the cells are compared. A button
    // outside a window gets the single frame.
    if (window && Send<id>(window, Sel("defaultButtonCell")) == cell)
        FrameBox(context, CGRectInset(box, 1, 1), 0.2); // the default button: a double frame
    DrawLabel(context, title, s.font, box, true, flipped, ink);
}

void RegisterButtonClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cell = &NSButtonCell_class;
    _objc_registerBuiltinClass(cell);
    AddMethod(cell, "setButtonType:", SetButtonType, "v@:Q");
    AddMethod(cell, "setBezelStyle:", SetBezelStyle, "v@:Q");
    AddMethod(cell, "bezelStyle", BezelStyle, "Q@:");
    AddMethod(cell, "setAllowsMixedState:", SetAllowsMixedState, "v@:c");
    AddMethod(cell, "allowsMixedState", AllowsMixedState, "c@:");
    AddMethod(cell, "setState:", SetState, "v@:q");
    AddMethod(cell, "setObjectValue:", SetObjectValue, "v@:@");
    AddMethod(cell, "objectValue", ObjectValue, "@@:");

    Class button = &NSButton_class;
    _objc_registerBuiltinClass(button);
    // Added to the metaclass because cellClass is a class method.
    AddMethod(&NSButton_meta, "cellClass", ClassCellClass, "#@:");
    AddMethod(button, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(button, "setTitle:", ToCell<id>, "v@:@");
    AddMethod(button, "title", FromCell<id>, "@@:");
    AddMethod(button, "setButtonType:", ToCell<NSUInteger>, "v@:Q");
    AddMethod(button, "setBezelStyle:", ToCell<NSUInteger>, "v@:Q");
    AddMethod(button, "bezelStyle", FromCell<NSUInteger>, "Q@:");
    AddMethod(button, "setAllowsMixedState:", ToCell<BOOL>, "v@:c");
    AddMethod(button, "allowsMixedState", FromCell<BOOL>, "c@:");
    AddMethod(button, "setState:", ToCell<NSInteger>, "v@:q");
    AddMethod(button, "state", FromCell<NSInteger>, "q@:");
    AddMethod(button, "performClick:", PerformClick, "v@:@");
    AddMethod(button, "mouseDown:", MouseDown, "v@:@");
    AddMethod(button, "mouseDragged:", MouseDragged, "v@:@");
    AddMethod(button, "mouseUp:", MouseUp, "v@:@");
    AddMethod(button, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
}

[[maybe_unused]] const bool s_registered = (RegisterButtonClasses(), true);

} // namespace

} // namespace PlatformImpl

extern "C" NSUInteger NSButtonTestButtonType(NSButton* button)
{
    // Without a button or a cell the answer is 0.
    id cell = button ? PlatformImpl::CellOfControl(reinterpret_cast<id>(button)) : nil;
    return cell ? PlatformImpl::CellOf(cell).buttonType : 0;
}
