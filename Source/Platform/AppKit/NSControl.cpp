// Cells and controls: the values a control shows, the action it sends, and the plain
// pictures the controls draw.

#include "AppKit/AppKitInternal.h"
#include "CoreGraphics/CGInternal.h"

#include <cairo-quartz.h>

#include <cstdio>

namespace PlatformImpl {

// Implements the cell and control classes of the kit, with the text, box and geometry helpers that
// drawing code uses. A control keeps one retained cell and forwards its value methods to it; the
// cell points back through controlView, so a change of its title, state, font, value or enabled
// flag asks the control to redraw. Methods are plain functions, attached to their selectors while
// static objects are initialised, superclass before subclass. Actions leave through
// SendActionFrom, which hands them to the shared application.
OBJC_BUILTIN_CLASS(NSCell, "NSCell", NSObject, NSObject, sizeof(CellObject), 0);
OBJC_BUILTIN_CLASS(NSActionCell, "NSActionCell", NSCell, NSObject, sizeof(CellObject), 0);
OBJC_BUILTIN_CLASS(NSControl, "NSControl", NSView, NSObject, sizeof(ControlObject), 0);

namespace {

APPKIT_STRING_CONSTANT(s_empty, "");

// A cell that sits in no control has no controlView, so its setters only store the value.
void Redraw(id cell)
{
    if (id view = CellOf(cell).controlView)
        Send(view, Sel("setNeedsDisplay:"), YES);
}

// ---- NSCell ----------------------------------------------------------------------------------

id CellInitTextCell(id self, SEL, id text)
{
    auto* cell = reinterpret_cast<CellObject*>(self);
    // The state is allocated just once: a repeated init keeps the existing settings and replaces
    // only the title.
    if (!cell->state)
        cell->state = new CellState;
    Assign(cell->state->title, text);
    return self;
}

id CellInit(id self, SEL)
{
    // Goes through a message rather than a direct call, so a subclass that overrides initTextCell:
    // is also set up by plain init.
    return Send<id>(self, Sel("initTextCell:"), EmptyString());
}

void CellDealloc(id self, SEL sel)
{
    auto* cell = reinterpret_cast<CellObject*>(self);
    // The state is null for a cell that was allocated but never initialised.
    if (CellState* s = cell->state)
    {
        // These are the references the cell owns. The target and controlView are not among them,
        // so neither is released here.
        for (id object : {s->objectValue, s->font, s->title, s->menu, s->selectedItem})
            ReleaseObject(object);
        delete s;
        cell->state = nullptr;
    }
    SendSuper(self, &NSCell_class, sel);
}

void CellSetEnabled(id self, SEL, BOOL flag)
{
    CellOf(self).enabled = flag != NO;
    Redraw(self);
}

BOOL CellIsEnabled(id self, SEL)
{
    return CellOf(self).enabled ? YES : NO;
}

void CellSetFont(id self, SEL, id font)
{
    Assign(CellOf(self).font, font);
    Redraw(self);
}

id CellFont(id self, SEL)
{
    id font = CellOf(self).font;
    // The fallback is built for each call and autoreleased, not stored, so the cell's own font
    // stays nil until setFont: sets one.
    return font ? font : Send<id>(NewSystemFont(), Sel("autorelease"));
}

void CellSetTitle(id self, SEL, id title)
{
    // A nil title is stored as the empty string.
    Assign(CellOf(self).title, title ? title : EmptyString());
    Redraw(self);
}






void CellSetObjectValue(id self, SEL, id value)
{
    Assign(CellOf(self).objectValue, value);
    Redraw(self);
}


void CellSetState(id self, SEL, NSInteger state)
{
    CellOf(self).state = state;
    Redraw(self);
}




// ---- NSControl -------------------------------------------------------------------------------

id ClassCellClass(id, SEL)
{
    // The default for plain controls; a subclass gets another kind of cell by overriding the class
    // method cellClass.
    return reinterpret_cast<id>(&NSActionCell_class);
}

// Swaps the cell and keeps both directions of the link consistent: the control retains the cell,
// the cell's controlView is cleared when it leaves. Nil removes the cell.
void SetCell(id self, SEL, id cell)
{
    auto* control = reinterpret_cast<ControlObject*>(self);
    if (cell == control->cell)
        return;
    RetainObject(cell);
    if (control->cell)
    {
        // Cleared before the release, because another owner may keep the old cell alive and it
        // would go on asking this control to redraw.
        CellOf(control->cell).controlView = nullptr;
        ReleaseObject(control->cell);
    }
    control->cell = cell;
    if (cell)
        CellOf(cell).controlView = self;
    Send(self, Sel("setNeedsDisplay:"), YES);
}

id Cell(id self, SEL)
{
    return CellOfControl(self);
}

id ControlInitWithFrame(id self, SEL sel, CGRect frame)
{
    self = SendSuper<id>(self, &NSControl_class, sel, frame);
    // A cell that is already present is kept, so initialising again does not discard its settings.
    if (self && !CellOfControl(self))
    {
        // Asks the object's actual class, so that a subclass's cellClass is honoured even though
        // this function belongs to NSControl.
        id cls = Send<id>(object_getClass(self), Sel("cellClass"));
        id cell = Send<id>(Send<id>(cls, Sel("alloc")), Sel("initTextCell:"), EmptyString());
        SetCell(self, Sel("setCell:"), cell);
        // Balances the alloc; SetCell has taken the control's own reference.
        ReleaseObject(cell);
    }
    return self;
}

void ControlDealloc(id self, SEL sel)
{
    // Must precede the superclass's dealloc: SetCell still sends setNeedsDisplay: to self, which
    // needs a working view.
    SetCell(self, Sel("setCell:"), nullptr);
    SendSuper(self, &NSControl_class, sel);
}

BOOL SendActionTo(id self, SEL, SEL action, id target)
{
    return SendActionFrom(action, target, self) ? YES : NO;
}

void RegisterControlClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cell = &NSCell_class;
    _objc_registerBuiltinClass(cell);
    // The last argument is the Objective-C type encoding and has to match the function: return
    // type, then self and _cmd as "@:", then the arguments. Here c is BOOL, q NSInteger, "@" an
    // object, ":" a selector and "#" a class.
    AddMethod(cell, "initTextCell:", CellInitTextCell, "@@:@");
    AddMethod(cell, "init", CellInit, "@@:");
    AddMethod(cell, "dealloc", CellDealloc, "v@:");
    AddMethod(cell, "setEnabled:", CellSetEnabled, "v@:c");
    AddMethod(cell, "isEnabled", CellIsEnabled, "c@:");
    AddMethod(cell, "setFont:", CellSetFont, "v@:@");
    AddMethod(cell, "font", CellFont, "@@:");
    AddMethod(cell, "setTitle:", CellSetTitle, "v@:@");
    AddMethod(cell, "title", GetField<CellOf, &CellState::title>, "@@:");
    AddMethod(cell, "setAction:", SetField<CellOf, &CellState::action>, "v@::");
    AddMethod(cell, "action", GetField<CellOf, &CellState::action>, ":@:");
    AddMethod(cell, "setTarget:", SetField<CellOf, &CellState::target>, "v@:@");
    AddMethod(cell, "target", GetField<CellOf, &CellState::target>, "@@:");
    AddMethod(cell, "setObjectValue:", CellSetObjectValue, "v@:@");
    AddMethod(cell, "objectValue", GetField<CellOf, &CellState::objectValue>, "@@:");
    AddMethod(cell, "setState:", CellSetState, "v@:q");
    AddMethod(cell, "state", GetField<CellOf, &CellState::state>, "q@:");
    AddMethod(cell, "controlView", GetField<CellOf, &CellState::controlView>, "@@:");
    AddMethod(cell, "setControlView:", SetField<CellOf, &CellState::controlView>, "v@:@");
    _objc_registerBuiltinClass(&NSActionCell_class);

    Class control = &NSControl_class;
    _objc_registerBuiltinClass(control);
    // Added to the metaclass, which makes it a class method.
    AddMethod(&NSControl_meta, "cellClass", ClassCellClass, "#@:");
    AddMethod(control, "initWithFrame:", ControlInitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(control, "dealloc", ControlDealloc, "v@:");
    AddMethod(control, "cell", Cell, "@@:");
    AddMethod(control, "setCell:", SetCell, "v@:@");
    // The forwarders are chosen by value type alone: ToCell<id> serves setFont:, setTarget: and
    // setObjectValue: alike, so the selector received at run time is what tells them apart.
    AddMethod(control, "setEnabled:", ToCell<BOOL>, "v@:c");
    AddMethod(control, "isEnabled", FromCell<BOOL>, "c@:");
    AddMethod(control, "setFont:", ToCell<id>, "v@:@");
    AddMethod(control, "font", FromCell<id>, "@@:");
    AddMethod(control, "setAction:", ToCell<SEL>, "v@::");
    AddMethod(control, "action", FromCell<SEL>, ":@:");
    AddMethod(control, "setTarget:", ToCell<id>, "v@:@");
    AddMethod(control, "target", FromCell<id>, "@@:");
    AddMethod(control, "setObjectValue:", ToCell<id>, "v@:@");
    AddMethod(control, "objectValue", FromCell<id>, "@@:");
    AddMethod(control, "sendAction:to:", SendActionTo, "c@::@");
}

// The initialiser exists for its side effect: the comma expression runs the registration and
// yields true.
[[maybe_unused]] const bool s_registered = (RegisterControlClasses(), true);

} // namespace

cairo_t* CairoOf(CGContextRef context)
{
    return context->impl->cr;
}

id EmptyString()
{
    // A static constant shared by all callers; it is handed out without a retain.
    return reinterpret_cast<id>(&s_empty.object);
}

void ReportMisuse(id self, SEL cmd, const char* what)
{
    fprintf(stderr, "AppKit: -[%s %s]: %s\n", class_getName(object_getClass(self)), sel_getName(cmd), what);
}

// Returns false for a null action without troubling the application. A nil target is passed on as
// it is, since the application then searches the responder chain.
bool SendActionFrom(SEL action, id target, id sender)
{
    if (!action)
        return false;
    id app = Send<id>(objc_getClass("NSApplication"), Sel("sharedApplication"));
    return Send<BOOL>(app, Sel("sendAction:to:from:"), action, target, sender) != NO;
}

// Strings hold UTF-8 text.
std::string Utf8Of(id string)
{
    auto text = static_cast<CFStringRef>(static_cast<const void*>(string));
    const char* bytes = text ? CFStringGetCStringPtr(text, kCFStringEncodingUTF8) : nullptr;
    // A nil string and one without directly readable UTF-8 bytes both give empty text.
    return bytes ? bytes : "";
}

// An autoreleased string.
id NewStringObject(const std::string& text)
{
    id string = AsId(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                             CFIndex(text.size()), kCFStringEncodingUTF8, false));
    return Send<id>(string, Sel("autorelease"));
}

// The caller owns the returned font and must release or autorelease it.
id NewSystemFont()
{
    return AsId(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 13, nullptr));
}

CGContextRef CurrentCGContext()
{
    id graphics = CurrentGraphicsContext();
    return graphics ? Send<CGContextRef>(graphics, Sel("CGContext")) : nullptr;
}

void FillBox(CGContextRef context, CGRect box, double r, double g, double b)
{
    CGContextSetRGBFillColor(context, r, g, b, 1);
    CGContextFillRect(context, box);
}

// Draws the frame as four filled strips one unit thick that lie wholly inside the box; a stroke
// along its edge would straddle it. For a box at 0,0 of 10 by 5 the strips start at y 0 and 4 and
// at x 0 and 9.
void FrameBox(CGContextRef context, CGRect box, double grey)
{
    CGContextSetRGBFillColor(context, grey, grey, grey, 1);
    double x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    CGRect edges[] = {CGRectMake(x, y, w, 1), CGRectMake(x, y + h - 1, w, 1), CGRectMake(x, y, 1, h),
                      CGRectMake(x + w - 1, y, 1, h)};
    for (const CGRect& edge : edges)
        CGContextFillRect(context, edge);
}

// Draws one line of text, vertically centred and cut at the box's left and right edges. Flipped
// means that y grows downwards in the context; a null font stands for the system font.
void DrawLabel(CGContextRef context, const std::string& text, id font, CGRect box, bool centred, bool flipped,
               double grey)
{
    if (text.empty())
        return;
    id own = font ? nullptr : NewSystemFont();
    auto ctFont = static_cast<CTFontRef>(static_cast<const void*>(font ? font : own));
    CGFontRef graphicsFont = CTFontCopyGraphicsFont(ctFont, nullptr);
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    CGFontRelease(graphicsFont);
    cairo_t* cr = CairoOf(context);
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, CTFontGetSize(ctFont));
    cairo_font_extents_t metrics{};
    cairo_font_extents(cr, &metrics);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    // Centring uses the advance, so trailing spaces count. Text wider than the box starts left of
    // it: width 50 and advance 70 give x = -10, and the clip cuts 10 from each end.
    double x = centred ? box.origin.x + (box.size.width - extents.x_advance) / 2 : box.origin.x;
    double middle = box.origin.y + box.size.height / 2;
    double offset = (metrics.ascent - metrics.descent) / 2; // from the middle to the baseline
    // With ascent 12, descent 4 and a box from 0 to 20, the offset is 4: the baseline lies at 14
    // when flipped and at 6 otherwise, and the text covers 2 to 18 either way.
    cairo_translate(cr, x, flipped ? middle + offset : middle - offset);
    // Cairo's glyphs expect y to grow downwards, so without this they would stand on their heads
    // in an unflipped context.
    if (!flipped)
        cairo_scale(cr, 1, -1);
    // The origin has moved to the text's start, hence the subtraction of x. The vertical extent is
    // practically unlimited, so only the width clips.
    cairo_rectangle(cr, box.origin.x - x, -1e4, box.size.width, 2e4);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
    cairo_font_face_destroy(face);
    if (own)
        CFRelease(own);
}

namespace {

// The offsets of the text's byte positions from its start, as LabelWidth measures each prefix:
// one pass of the characters' advances (continuation bytes share their character's start).
std::vector<double> Advances(const std::string& text, id font, bool each)
{
    // With each set there is one entry per byte plus one for the end; otherwise a single entry
    // holds the whole width. Empty text gives zeros.
    std::vector<double> offsets(each ? text.size() + 1 : 1, 0.0);
    if (text.empty())
        return offsets;
    id own = font ? nullptr : NewSystemFont();
    auto ctFont = static_cast<CTFontRef>(static_cast<const void*>(font ? font : own));
    CGFontRef graphicsFont = CTFontCopyGraphicsFont(ctFont, nullptr);
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    CGFontRelease(graphicsFont);
    // Nothing is drawn here; cairo just needs a context, and so a surface, to measure text.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, CTFontGetSize(ctFont));
    cairo_text_extents_t extents{};
    if (!each)
    {
        cairo_text_extents(cr, text.c_str(), &extents);
        offsets[0] = extents.x_advance;
    }
    else
    {
        double x = 0;
        for (size_t at = 0; at < text.size();)
        {
            size_t next = at + 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so next stops at the
            // following character's first byte.
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            const std::string character = text.substr(at, next - at);
            cairo_text_extents(cr, character.c_str(), &extents);
            // For "aé" (three bytes) with advances of 7 each, the offsets become 0, 7, 7, 14: the
            // second byte of é shares its start.
            for (size_t i = at + 1; i < next; ++i)
                offsets[i] = x;
            x += extents.x_advance;
            offsets[next] = x;
            at = next;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    cairo_font_face_destroy(face);
    if (own)
        CFRelease(own);
    return offsets;
}

} // namespace

double LabelWidth(const std::string& text, id font)
{
    return Advances(text, font, false)[0];
}

std::vector<double> LabelOffsets(const std::string& text, id font)
{
    return Advances(text, font, true);
}

bool PointInView(id view, CGPoint point)
{
    CGRect bounds = ViewBounds(view);
    // The far edges are excluded, so a point on the border between two adjacent views belongs to
    // just one of them, and an empty view holds no point.
    return point.x >= bounds.origin.x && point.x < CGRectGetMaxX(bounds) && point.y >= bounds.origin.y &&
           point.y < CGRectGetMaxY(bounds);
}

CGPoint EventLocationInView(id view, id event)
{
    CGPoint location = Send<CGPoint>(event, Sel("locationInWindow"));
    // A nil source view means that the point is in window coordinates, which is what
    // locationInWindow gives.
    return Send<CGPoint>(view, Sel("convertPoint:fromView:"), location, static_cast<id>(nullptr));
}

} // namespace PlatformImpl
