// Graphics contexts, colours, colour spaces and NSRectFill.

#include "AppKit/AppKitInternal.h"

#include <cmath>

namespace PlatformImpl {

namespace {

// Implements the graphics context, colour and colour space classes as plain structs whose methods
// are C functions registered with the Objective-C runtime. Each thread has one current context and
// a stack of saved ones; filling a colour or a rectangle looks up that context and draws on its
// Core Graphics port, or does nothing when there is none. Class-level saves and restores must pair
// up on one thread, because they move both the current context and its port's graphics state.
// Colours never change after creation, and their colour space names point at static string
// objects.
struct GraphicsContextObject
{
    Class isa;
    CGContextRef port; // retained
    bool flipped;
};

// Components are red, green, blue and alpha, already clamped to 0..1. A pattern colour stores them
// too, so it can still fill, but its red, green and blue can't be read.
struct ColorObject
{
    Class isa;
    double components[4];
    bool pattern;
    id spaceName; // not retained: a constant
};

struct ColorSpaceObject
{
    Class isa;
    CGColorSpaceRef space;
};

} // namespace

// The struct size given here is the room each instance gets, so it must stay the size of the
// struct the methods cast to.
OBJC_BUILTIN_CLASS(NSGraphicsContext, "NSGraphicsContext", NSObject, NSObject, sizeof(GraphicsContextObject), 0);
OBJC_BUILTIN_CLASS(NSColor, "NSColor", NSObject, NSObject, sizeof(ColorObject), 0);
OBJC_BUILTIN_CLASS(NSColorSpace, "NSColorSpace", NSObject, NSObject, sizeof(ColorSpaceObject), 0);

namespace {

// Static string objects, so colours can point at them without retaining. The exported constants at
// the end of the file are the addresses of these same objects.
APPKIT_STRING_CONSTANT(s_calibratedRGB, "NSCalibratedRGBColorSpace");
APPKIT_STRING_CONSTANT(s_deviceRGB, "NSDeviceRGBColorSpace");
APPKIT_STRING_CONSTANT(s_patternSpace, "NSPatternColorSpace");

constexpr double kWindowBackground = 236.0 / 255.0;

id Id(const void* object)
{
    return AsId(object);
}

// The current context of each thread, with the contexts saved by +saveGraphicsState.
struct CurrentContexts
{
    id current = nullptr; // retained
    std::vector<id> saved; // retained

    CurrentContexts() = default;
    CurrentContexts(const CurrentContexts&) = delete;
    CurrentContexts& operator=(const CurrentContexts&) = delete;
    // Runs when the thread ends and gives up the references still held, including those of saves
    // that were never restored. Saved entries can be null.
    ~CurrentContexts()
    {
        for (id context : saved)
            if (context)
                Send(context, Sel("release"));
        if (current)
            Send(current, Sel("release"));
    }
};

CurrentContexts& Contexts()
{
    // One instance per thread, built on first use, so no locking is needed and a context set on
    // one thread is not seen on another.
    thread_local CurrentContexts contexts;
    return contexts;
}

GraphicsContextObject* G(id context)
{
    return reinterpret_cast<GraphicsContextObject*>(context);
}

id ClassCurrentContext(id, SEL)
{
    return CurrentGraphicsContext();
}

void ClassSetCurrentContext(id, SEL, id context)
{
    SetCurrentGraphicsContext(context);
}

// Pushes the current context with a reference of its own and saves its port's graphics state. With
// no current context a null is pushed, so that the matching restore still has an entry to pop.
void ClassSaveGraphicsState(id, SEL)
{
    CurrentContexts& contexts = Contexts();
    id current = contexts.current;
    if (current)
    {
        Send(current, Sel("retain"));
        CGContextSaveGState(G(current)->port);
    }
    contexts.saved.push_back(current);
}

void ClassRestoreGraphicsState(id, SEL)
{
    CurrentContexts& contexts = Contexts();
    // A restore without a matching save is ignored.
    if (contexts.saved.empty())
        return;
    id context = contexts.saved.back();
    contexts.saved.pop_back();
    // Makes the saved context current before its state is popped. If A was saved and B set since,
    // A comes back, A's port is restored and B loses the reference held here; B's graphics state
    // is untouched.
    SetCurrentGraphicsContext(context);
    if (context)
    {
        CGContextRestoreGState(G(context)->port);
        // Drops the reference taken by the save; the context stays alive through the one just
        // taken as current.
        Send(context, Sel("release"));
    }
}

id WithGraphicsPort(id, SEL, void* port, BOOL flipped)
{
    // A null port gives nil rather than a context whose drawing would have no target.
    if (!port)
        return nullptr;
    return objc_autorelease(NewGraphicsContext(static_cast<CGContextRef>(port), flipped != NO));
}

void* GraphicsPort(id self, SEL)
{
    // The port is borrowed: it is not retained for the caller and is released when this object is
    // deallocated.
    return G(self)->port;
}

BOOL IsFlipped(id self, SEL)
{
    return G(self)->flipped ? YES : NO;
}

void SaveGraphicsState(id self, SEL)
{
    CGContextSaveGState(G(self)->port);
}

void RestoreGraphicsState(id self, SEL)
{
    CGContextRestoreGState(G(self)->port);
}

// Releases the port first, since the superclass's dealloc ends the object's life and its fields
// can't be read afterwards.
void GraphicsContextDealloc(id self, SEL sel)
{
    CGContextRelease(G(self)->port);
    SendSuper(self, &NSGraphicsContext_class, sel);
}

// ---- Colours -------------------------------------------------------------------------------

ColorObject* C(id color)
{
    return reinterpret_cast<ColorObject*>(color);
}

// Clamps to 0..1 and turns NaN into 0: 1.5 becomes 1 and -0.2 becomes 0.
double Unit(double value)
{
    return std::isnan(value) ? 0 : std::fmin(1.0, std::fmax(0.0, value));
}

// Returns a colour the caller owns. The space name is stored without a retain, so pass only one of
// the static constants, never a caller's string.
id NewColor(double r, double g, double b, double a, bool pattern, id spaceName)
{
    auto* color = reinterpret_cast<ColorObject*>(class_createInstance(&NSColor_class, 0));
    color->components[0] = Unit(r);
    color->components[1] = Unit(g);
    color->components[2] = Unit(b);
    color->components[3] = Unit(a);
    color->pattern = pattern;
    color->spaceName = spaceName;
    return Id(color);
}

// For objects kept in function statics and handed out without a retain: a caller's stray retain or
// release must not end them.
id Immortal(id object)
{
    _objc_setImmortal(object);
    return object;
}

id CalibratedColor(id, SEL, double r, double g, double b, double a)
{
    return objc_autorelease(NewColor(r, g, b, a, false, Id(&s_calibratedRGB.object)));
}

id DeviceColor(id, SEL, double r, double g, double b, double a)
{
    return objc_autorelease(NewColor(r, g, b, a, false, Id(&s_deviceRGB.object)));
}

id TextColor(id, SEL)
{
    // Built on the first call and shared from then on, so each call returns the same object.
    static id color = Immortal(NewColor(0, 0, 0, 1, false, Id(&s_calibratedRGB.object)));
    return color;
}

id WhiteColor()
{
    static id color = Immortal(NewColor(1, 1, 1, 1, false, Id(&s_calibratedRGB.object)));
    return color;
}

id TextBackgroundColor(id, SEL)
{
    return WhiteColor();
}

id ControlBackgroundColor(id, SEL)
{
    return WhiteColor();
}

id WindowBackgroundColor(id, SEL)
{
    // Flagged as a pattern colour, so it must not be asked for its red, green or blue, and
    // converting it gives nil. Filling with it still works and paints the grey of 236/255, about
    // 0.925.
    static id color = Immortal(
        NewColor(kWindowBackground, kWindowBackground, kWindowBackground, 1, true, Id(&s_patternSpace.object)));
    return color;
}

bool IsRGBSpaceName(id name)
{
    if (!name)
        return false;
    // Compares by content, so an equal string that is a different object is accepted too.
    for (id known : {Id(&s_calibratedRGB.object), Id(&s_deviceRGB.object)})
        if (Send<BOOL>(name, Sel("isEqualToString:"), known))
            return true;
    return false;
}

// Returns the colour itself when it is already in the named space. Otherwise a new autoreleased
// colour carries the same numbers under the other name; no colour matching is done, so calibrated
// 0.5 becomes device 0.5. Pattern colours and names other than the two RGB ones give nil.
id ColorUsingColorSpaceName(id self, SEL, id name)
{
    ColorObject* color = C(self);
    if (color->pattern || !IsRGBSpaceName(name))
        return nullptr;
    if (Send<BOOL>(color->spaceName, Sel("isEqualToString:"), name))
        return self;
    const double* c = color->components;
    // Picks our own constant instead of storing the name passed in, which may be freed while the
    // colour lives.
    return objc_autorelease(NewColor(c[0], c[1], c[2], c[3], false,
                                     Send<BOOL>(name, Sel("isEqualToString:"), Id(&s_deviceRGB.object))
                                         ? Id(&s_deviceRGB.object)
                                         : Id(&s_calibratedRGB.object)));
}

// Components of a pattern colour are a programming error on the platform.
double Component(id self, SEL sel, int index)
{
    // Stops the process, naming the selector that was called. Alpha does not come through here, so
    // it can be read from a pattern colour.
    if (C(self)->pattern)
        _objc_fatal("-[NSColor %s]: the colour is a pattern colour; convert it to an RGB colour space first",
                    sel_getName(sel));
    return C(self)->components[index];
}

double RedComponent(id self, SEL sel)
{
    return Component(self, sel, 0);
}

double GreenComponent(id self, SEL sel)
{
    return Component(self, sel, 1);
}

double BlueComponent(id self, SEL sel)
{
    return Component(self, sel, 2);
}

double AlphaComponent(id self, SEL)
{
    return C(self)->components[3];
}

id ColorSpaceName(id self, SEL)
{
    return C(self)->spaceName;
}

// Sets the stored numbers as the port's RGB fill colour whatever the space name, pattern colours
// included. Serves both "set" and "setFill"; neither touches the stroke colour.
void SetFill(id self, SEL)
{
    id context = CurrentGraphicsContext();
    if (!context)
        return;
    const double* c = C(self)->components;
    CGContextSetRGBFillColor(G(context)->port, c[0], c[1], c[2], c[3]);
}

// ---- Colour spaces ---------------------------------------------------------------------------

CGColorSpaceRef CGColorSpaceOf(id self, SEL)
{
    return reinterpret_cast<ColorSpaceObject*>(self)->space;
}

// The type string beside each function must match its C signature: return type, self, selector,
// then the arguments. Class methods go on the metaclass.
void RegisterGraphicsClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSGraphicsContext_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "graphicsPort", GraphicsPort, "^v@:");
    AddMethod(cls, "CGContext", GraphicsPort, "^{CGContext=}@:");
    AddMethod(cls, "isFlipped", IsFlipped, "c@:");
    AddMethod(cls, "saveGraphicsState", SaveGraphicsState, "v@:");
    AddMethod(cls, "restoreGraphicsState", RestoreGraphicsState, "v@:");
    AddMethod(cls, "dealloc", GraphicsContextDealloc, "v@:");
    Class meta = &NSGraphicsContext_meta;
    AddMethod(meta, "currentContext", ClassCurrentContext, "@@:");
    AddMethod(meta, "setCurrentContext:", ClassSetCurrentContext, "v@:@");
    AddMethod(meta, "saveGraphicsState", ClassSaveGraphicsState, "v@:");
    AddMethod(meta, "restoreGraphicsState", ClassRestoreGraphicsState, "v@:");
    AddMethod(meta, "graphicsContextWithGraphicsPort:flipped:", WithGraphicsPort, "@@:^vc");
    AddMethod(meta, "graphicsContextWithCGContext:flipped:", WithGraphicsPort, "@@:^{CGContext=}c");

    cls = &NSColor_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "colorUsingColorSpaceName:", ColorUsingColorSpaceName, "@@:@");
    AddMethod(cls, "redComponent", RedComponent, "d@:");
    AddMethod(cls, "greenComponent", GreenComponent, "d@:");
    AddMethod(cls, "blueComponent", BlueComponent, "d@:");
    AddMethod(cls, "alphaComponent", AlphaComponent, "d@:");
    AddMethod(cls, "colorSpaceName", ColorSpaceName, "@@:");
    AddMethod(cls, "setFill", SetFill, "v@:");
    AddMethod(cls, "set", SetFill, "v@:");
    meta = &NSColor_meta;
    AddMethod(meta, "colorWithCalibratedRed:green:blue:alpha:", CalibratedColor, "@@:dddd");
    AddMethod(meta, "colorWithDeviceRed:green:blue:alpha:", DeviceColor, "@@:dddd");
    AddMethod(meta, "textColor", TextColor, "@@:");
    AddMethod(meta, "textBackgroundColor", TextBackgroundColor, "@@:");
    AddMethod(meta, "controlBackgroundColor", ControlBackgroundColor, "@@:");
    AddMethod(meta, "windowBackgroundColor", WindowBackgroundColor, "@@:");

    _objc_registerBuiltinClass(&NSColorSpace_class);
    AddMethod(&NSColorSpace_class, "CGColorSpace", CGColorSpaceOf, "^{CGColorSpace=}@:");
}

// Registers the classes while static objects are initialised; the comma expression turns the void
// call into a value for the constant.
[[maybe_unused]] const bool s_registered = (RegisterGraphicsClasses(), true);

} // namespace

// Returns a context the caller owns, holding its own reference to the port.
id NewGraphicsContext(CGContextRef port, bool flipped)
{
    auto* context = reinterpret_cast<GraphicsContextObject*>(class_createInstance(&NSGraphicsContext_class, 0));
    context->port = CGContextRetain(port);
    context->flipped = flipped;
    return Id(context);
}

// Changes only the flag that "isFlipped" reports; the port's matrix stays as it is.
void SetGraphicsContextFlipped(id context, bool flipped)
{
    G(context)->flipped = flipped;
}

id CurrentGraphicsContext()
{
    return Contexts().current;
}

// Retains the new context before releasing the old one, so setting the context that is already
// current can't free it. The field is updated before the release, so code run by a dealloc already
// sees the new context.
void SetCurrentGraphicsContext(id context)
{
    CurrentContexts& contexts = Contexts();
    if (context)
        Send(context, Sel("retain"));
    id old = contexts.current;
    contexts.current = context;
    if (old)
        Send(old, Sel("release"));
}

// One shared device RGB object, created on first use; its colour space is kept for the life of the
// process.
id DeviceColorSpaceObject()
{
    static id space = [] {
        auto* object = reinterpret_cast<ColorSpaceObject*>(class_createInstance(&NSColorSpace_class, 0));
        object->space = CGColorSpaceCreateDeviceRGB();
        return Immortal(Id(object));
    }();
    return space;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

NSString* const NSCalibratedRGBColorSpace = reinterpret_cast<NSString*>(&s_calibratedRGB.object);
NSString* const NSDeviceRGBColorSpace = reinterpret_cast<NSString*>(&s_deviceRGB.object);
NSString* const NSPatternColorSpace = reinterpret_cast<NSString*>(&s_patternSpace.object);

extern "C" void NSRectFill(NSRect rect)
{
    // Fills with whatever fill colour the port has at the moment, in the port's user space;
    // without a current context nothing is drawn.
    if (id context = CurrentGraphicsContext())
        CGContextFillRect(G(context)->port, rect);
}
