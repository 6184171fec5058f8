// Menus and menu items, and their presentation through the scripted responder.

#include <AppKit/AppKitTestHooks.h>

#include "AppKit/AppKitInternal.h"
#include "AppKit/X11/X11Presenter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace PlatformImpl {

namespace {

struct MenuState
{
    id title = nullptr;       // retained
    std::vector<id> items;    // retained
    bool autoenablesItems = true;
    id supermenu = nullptr;   // not retained
};

struct MenuItemState
{
    id title = nullptr;          // retained
    id keyEquivalent = nullptr;  // retained
    SEL action = nullptr;
    id target = nullptr;         // not retained
    NSInteger tag = 0;
    NSInteger state = 0;
    bool enabled = true;
    bool separator = false;
    id submenu = nullptr;        // retained
    id menu = nullptr;           // not retained
};

struct MenuObject
{
    Class isa;
    MenuState* state;
};

struct MenuItemObject
{
    Class isa;
    MenuItemState* state;
};

} // namespace

OBJC_BUILTIN_CLASS(NSMenu, "NSMenu", NSObject, NSObject, sizeof(MenuObject), 0);
OBJC_BUILTIN_CLASS(NSMenuItem, "NSMenuItem", NSObject, NSObject, sizeof(MenuItemObject), 0);

namespace {

MenuState& M(id menu)
{
    return *reinterpret_cast<MenuObject*>(menu)->state;
}

MenuItemState& I(id item)
{
    return *reinterpret_cast<MenuItemObject*>(item)->state;
}

bool IsItem(id object)
{
    return object && Send<BOOL>(object, Sel("isKindOfClass:"), reinterpret_cast<id>(&NSMenuItem_class));
}

// ---- NSMenu ------------------------------------------------------------------------------------

id MenuInitWithTitle(id self, SEL, id title)
{
    auto* menu = reinterpret_cast<MenuObject*>(self);
    if (!menu->state)
        menu->state = new MenuState;
    Assign(menu->state->title, title ? title : EmptyString());
    return self;
}

id MenuInit(id self, SEL)
{
    return Send<id>(self, Sel("initWithTitle:"), EmptyString());
}

void MenuDealloc(id self, SEL sel)
{
    auto* menu = reinterpret_cast<MenuObject*>(self);
    if (MenuState* s = menu->state)
    {
        for (id item : s->items)
        {
            I(item).menu = nullptr;
            if (id sub = I(item).submenu)
                M(sub).supermenu = nullptr;
            ReleaseObject(item);
        }
        ReleaseObject(s->title);
        delete s;
        menu->state = nullptr;
    }
    SendSuper(self, &NSMenu_class, sel);
}

void MenuSetTitle(id self, SEL, id title)
{
    Assign(M(self).title, title ? title : EmptyString());
}

void SetAutoenablesItems(id self, SEL, BOOL flag)
{
    M(self).autoenablesItems = flag != NO;
}

BOOL AutoenablesItems(id self, SEL)
{
    return M(self).autoenablesItems ? YES : NO;
}

NSInteger NumberOfItems(id self, SEL)
{
    return NSInteger(M(self).items.size());
}

void InsertItem(id self, SEL cmd, id item, NSInteger index)
{
    CheckMainThread(self, cmd);
    if (!IsItem(item))
        return ReportMisuse(self, cmd, "not a menu item");
    if (I(item).menu)
        return ReportMisuse(self, cmd, "the item is already in a menu");
    auto& items = M(self).items;
    if (index < 0 || index > NSInteger(items.size()))
        return ReportMisuse(self, cmd, "index outside the menu");
    RetainObject(item);
    items.insert(items.begin() + index, item);
    I(item).menu = self;
    if (id sub = I(item).submenu)
        M(sub).supermenu = self;
}

void AddItem(id self, SEL cmd, id item)
{
    InsertItem(self, cmd, item, NSInteger(M(self).items.size()));
}

id AddItemWithTitle(id self, SEL cmd, id title, SEL action, id key)
{
    id item = Send<id>(Send<id>(&NSMenuItem_class, Sel("alloc")), Sel("initWithTitle:action:keyEquivalent:"), title,
                       action, key);
    AddItem(self, cmd, item);
    ReleaseObject(item); // the menu holds it
    return item;
}

void RemoveItemAtIndex(id self, SEL cmd, NSInteger index)
{
    CheckMainThread(self, cmd);
    auto& items = M(self).items;
    if (index < 0 || index >= NSInteger(items.size()))
        return ReportMisuse(self, cmd, "index outside the menu");
    id item = items[size_t(index)];
    items.erase(items.begin() + index);
    I(item).menu = nullptr;
    if (id sub = I(item).submenu)
        M(sub).supermenu = nullptr;
    ReleaseObject(item);
}

NSInteger IndexOfItem(id self, SEL, id item)
{
    const auto& items = M(self).items;
    auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : NSInteger(found - items.begin());
}

void RemoveItem(id self, SEL cmd, id item)
{
    NSInteger index = IndexOfItem(self, cmd, item);
    if (index >= 0)
        RemoveItemAtIndex(self, cmd, index);
}

void RemoveAllItems(id self, SEL cmd)
{
    while (!M(self).items.empty())
        RemoveItemAtIndex(self, cmd, NSInteger(M(self).items.size()) - 1);
}

id ItemAtIndex(id self, SEL cmd, NSInteger index)
{
    const auto& items = M(self).items;
    if (index < 0 || index >= NSInteger(items.size()))
    {
        ReportMisuse(self, cmd, "index outside the menu");
        return nullptr;
    }
    return items[size_t(index)];
}

void SetSubmenuForItem(id, SEL, id submenu, id item)
{
    if (item)
        Send(item, Sel("setSubmenu:"), submenu);
}

// ---- NSMenuItem --------------------------------------------------------------------------------

id ItemInitWithTitle(id self, SEL, id title, SEL action, id key)
{
    auto* item = reinterpret_cast<MenuItemObject*>(self);
    if (!item->state)
        item->state = new MenuItemState;
    Assign(item->state->title, title ? title : EmptyString());
    Assign(item->state->keyEquivalent, key ? key : EmptyString());
    item->state->action = action;
    return self;
}

id ItemInit(id self, SEL)
{
    return Send<id>(self, Sel("initWithTitle:action:keyEquivalent:"), EmptyString(), static_cast<SEL>(nullptr), EmptyString());
}

void ItemDealloc(id self, SEL sel)
{
    auto* item = reinterpret_cast<MenuItemObject*>(self);
    if (MenuItemState* s = item->state)
    {
        if (s->submenu)
            M(s->submenu).supermenu = nullptr;
        for (id object : {s->title, s->keyEquivalent, s->submenu})
            ReleaseObject(object);
        delete s;
        item->state = nullptr;
    }
    SendSuper(self, &NSMenuItem_class, sel);
}

id ClassSeparatorItem(id, SEL)
{
    id item = Send<id>(Send<id>(&NSMenuItem_class, Sel("alloc")), Sel("init"));
    I(item).separator = true;
    I(item).enabled = false;
    return Send<id>(item, Sel("autorelease"));
}

void ItemSetTitle(id self, SEL, id title)
{
    Assign(I(self).title, title ? title : EmptyString());
}







void ItemSetEnabled(id self, SEL, BOOL flag)
{
    I(self).enabled = flag != NO;
}

BOOL ItemIsEnabled(id self, SEL)
{
    return I(self).enabled ? YES : NO;
}

void ItemSetSubmenu(id self, SEL cmd, id submenu)
{
    MenuItemState& s = I(self);
    if (submenu == s.submenu)
        return;
    if (submenu && M(submenu).supermenu)
        return ReportMisuse(self, cmd, "the menu is already a sub-menu of another menu");
    if (s.submenu)
        M(s.submenu).supermenu = nullptr;
    Assign(s.submenu, submenu);
    if (submenu)
        M(submenu).supermenu = s.menu;
}

BOOL ItemHasSubmenu(id self, SEL)
{
    return I(self).submenu ? YES : NO;
}

BOOL ItemIsSeparator(id self, SEL)
{
    return I(self).separator ? YES : NO;
}

void RegisterMenuClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class menu = &NSMenu_class;
    _objc_registerBuiltinClass(menu);
    AddMethod(menu, "initWithTitle:", MenuInitWithTitle, "@@:@");
    AddMethod(menu, "init", MenuInit, "@@:");
    AddMethod(menu, "dealloc", MenuDealloc, "v@:");
    AddMethod(menu, "setTitle:", MenuSetTitle, "v@:@");
    AddMethod(menu, "title", GetField<M, &MenuState::title>, "@@:");
    AddMethod(menu, "setAutoenablesItems:", SetAutoenablesItems, "v@:c");
    AddMethod(menu, "autoenablesItems", AutoenablesItems, "c@:");
    AddMethod(menu, "numberOfItems", NumberOfItems, "q@:");
    AddMethod(menu, "insertItem:atIndex:", InsertItem, "v@:@q");
    AddMethod(menu, "addItem:", AddItem, "v@:@");
    AddMethod(menu, "addItemWithTitle:action:keyEquivalent:", AddItemWithTitle, "@@:@:@");
    AddMethod(menu, "removeItemAtIndex:", RemoveItemAtIndex, "v@:q");
    AddMethod(menu, "removeItem:", RemoveItem, "v@:@");
    AddMethod(menu, "removeAllItems", RemoveAllItems, "v@:");
    AddMethod(menu, "itemAtIndex:", ItemAtIndex, "@@:q");
    AddMethod(menu, "indexOfItem:", IndexOfItem, "q@:@");
    AddMethod(menu, "setSubmenu:forItem:", SetSubmenuForItem, "v@:@@");
    AddMethod(menu, "supermenu", GetField<M, &MenuState::supermenu>, "@@:");

    Class item = &NSMenuItem_class;
    _objc_registerBuiltinClass(item);
    AddMethod(&NSMenuItem_meta, "separatorItem", ClassSeparatorItem, "@@:");
    AddMethod(item, "initWithTitle:action:keyEquivalent:", ItemInitWithTitle, "@@:@:@");
    AddMethod(item, "init", ItemInit, "@@:");
    AddMethod(item, "dealloc", ItemDealloc, "v@:");
    AddMethod(item, "setTitle:", ItemSetTitle, "v@:@");
    AddMethod(item, "title", GetField<I, &MenuItemState::title>, "@@:");
    AddMethod(item, "keyEquivalent", GetField<I, &MenuItemState::keyEquivalent>, "@@:");
    AddMethod(item, "setTarget:", SetField<I, &MenuItemState::target>, "v@:@");
    AddMethod(item, "target", GetField<I, &MenuItemState::target>, "@@:");
    AddMethod(item, "setAction:", SetField<I, &MenuItemState::action>, "v@::");
    AddMethod(item, "action", GetField<I, &MenuItemState::action>, ":@:");
    AddMethod(item, "setTag:", SetField<I, &MenuItemState::tag>, "v@:q");
    AddMethod(item, "tag", GetField<I, &MenuItemState::tag>, "q@:");
    AddMethod(item, "setState:", SetField<I, &MenuItemState::state>, "v@:q");
    AddMethod(item, "state", GetField<I, &MenuItemState::state>, "q@:");
    AddMethod(item, "setEnabled:", ItemSetEnabled, "v@:c");
    AddMethod(item, "isEnabled", ItemIsEnabled, "c@:");
    AddMethod(item, "setSubmenu:", ItemSetSubmenu, "v@:@");
    AddMethod(item, "submenu", GetField<I, &MenuItemState::submenu>, "@@:");
    AddMethod(item, "hasSubmenu", ItemHasSubmenu, "c@:");
    AddMethod(item, "isSeparatorItem", ItemIsSeparator, "c@:");
    AddMethod(item, "menu", GetField<I, &MenuItemState::menu>, "@@:");
}

[[maybe_unused]] const bool s_registered = (RegisterMenuClasses(), true);

// The items as shown, sub-menus after their item.
void RecordItems(id menu, int depth, AppKitModalRecord& record)
{
    for (id item : M(menu).items)
    {
        const MenuItemState& s = I(item);
        AppKitMenuItemRecord shown;
        shown.title = Utf8Of(s.title);
        shown.state = s.state;
        shown.enabled = s.enabled;
        shown.separator = s.separator;
        shown.depth = depth;
        if (depth == 0)
            record.buttons.push_back(shown.title);
        record.menuItems.push_back(std::move(shown));
        if (s.submenu)
            RecordItems(s.submenu, depth + 1, record);
    }
}

// The item at the path, or nil when the path leads nowhere.
id ItemAtPath(id menu, const std::vector<NSInteger>& path)
{
    id item = nullptr;
    for (NSInteger index : path)
    {
        if (!menu || index < 0 || index >= NSInteger(M(menu).items.size()))
            return nullptr;
        item = M(menu).items[size_t(index)];
        menu = I(item).submenu;
    }
    return item;
}

// ---- The menu's window while it is tracked ------------------------------------------------------

constexpr double kMenuRowHeight = 20;
constexpr double kMenuSeparatorHeight = 10;
constexpr double kMenuMarkWidth = 20; // the state mark's column, left of the titles
constexpr double kMenuRightMargin = 24; // room for a sub-menu's arrow
constexpr double kMenuLeastWidth = 80;
constexpr double kMenuMargin = 4; // above the first row and below the last

// The menu (retained) and its highlighted item's index (-1 for none), shared by the window's
// drawer and the tracking that moves the highlight.
struct MenuShown
{
    explicit MenuShown(id shownMenu, NSInteger index)
        : menu(shownMenu)
        , highlighted(index)
    {
        RetainObject(menu);
    }
    ~MenuShown() { ReleaseObject(menu); }
    MenuShown(const MenuShown&) = delete;
    MenuShown& operator=(const MenuShown&) = delete;
    id menu;
    NSInteger highlighted;
};

double RowHeight(id item)
{
    return I(item).separator ? kMenuSeparatorHeight : kMenuRowHeight;
}

// At least the least width, or the width asked for (a pop-up button's) when wider.
CGSize MenuWindowSize(id menu, double leastWidth = kMenuLeastWidth)
{
    double width = std::max(kMenuLeastWidth, leastWidth);
    double height = 0;
    for (id item : M(menu).items)
    {
        height += RowHeight(item);
        if (!I(item).separator)
            width = std::max(width, std::ceil(LabelWidth(Utf8Of(I(item).title), nullptr)) + kMenuMarkWidth +
                                        kMenuRightMargin);
    }
    return CGSizeMake(width, std::max(height, kMenuSeparatorHeight) + 2 * kMenuMargin);
}

// The rows from the top (flipped): the highlighted one filled with the selection colour and
// its title in white, a check mark left of an item that is on and a dash for a mixed one,
// disabled titles grey, an arrow right of an item with a sub-menu, separators as lines.
void DrawMenu(const MenuShown& shown, CGContextRef context, CGRect bounds)
{
    FillBox(context, bounds, 0.96, 0.96, 0.96);
    FrameBox(context, bounds, 0.6);
    cairo_t* cr = CairoOf(context);
    double y = kMenuMargin;
    NSInteger index = 0;
    for (id item : M(shown.menu).items)
    {
        const MenuItemState& s = I(item);
        const CGRect row = CGRectMake(1, y, bounds.size.width - 2, RowHeight(item));
        y += row.size.height;
        if (s.separator)
        {
            FillBox(context, CGRectMake(row.origin.x + 8, row.origin.y + 4, row.size.width - 16, 1), 0.8, 0.8, 0.8);
            ++index;
            continue;
        }
        const bool highlighted = index++ == shown.highlighted && s.enabled;
        if (highlighted)
            FillBox(context, row, 0.2, 0.45, 0.9);
        const double grey = highlighted ? 1.0 : s.enabled ? 0.0 : 0.6;
        cairo_save(cr);
        cairo_set_source_rgb(cr, grey, grey, grey);
        const double middle = row.origin.y + row.size.height / 2;
        if (s.state == 1) // on: a check mark
        {
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, 6, middle);
            cairo_line_to(cr, 9, middle + 3.5);
            cairo_line_to(cr, 14, middle - 4);
            cairo_stroke(cr);
        }
        else if (s.state == -1) // mixed: a dash
        {
            cairo_rectangle(cr, 6, middle - 1, 8, 2);
            cairo_fill(cr);
        }
        if (s.submenu)
        {
            const double x = row.origin.x + row.size.width - 12;
            cairo_move_to(cr, x, middle - 4);
            cairo_line_to(cr, x + 5, middle);
            cairo_line_to(cr, x, middle + 4);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        DrawLabel(context, Utf8Of(s.title), nullptr,
                  CGRectMake(kMenuMarkWidth, row.origin.y, bounds.size.width - kMenuMarkWidth - kMenuRightMargin,
                             row.size.height),
                  false, true, grey);
    }
}

// A new window (retain count 1, released when closed) showing the menu, its top-left corner at
// the point (screen points), at least as wide as asked.
id NewMenuWindow(const std::shared_ptr<MenuShown>& shown, CGPoint topLeft, double leastWidth = kMenuLeastWidth,
                 X11::EPopUp kind = X11::EPopUp::Menu)
{
    const CGSize size = MenuWindowSize(shown->menu, leastWidth);
    const CGRect frame = CGRectMake(topLeft.x, topLeft.y - size.height, size.width, size.height);
    id window =
        NewDrawnWindow(frame, [shown](CGContextRef context, CGRect bounds) { DrawMenu(*shown, context, bounds); });
    SetWindowPopUp(window, int(kind));
    return window;
}

// The windows of the menu being tracked: the menu's own first, then each open sub-menu's.
std::vector<id>& TrackedWindows()
{
    static std::vector<id> windows;
    return windows;
}

// The top of the item's row in the menu's window, in screen points.
double RowTop(id window, id menu, NSInteger index)
{
    double top = CGRectGetMaxY(SendRect(window, Sel("frame"))) - kMenuMargin;
    for (NSInteger i = 0; i < index; ++i)
        top -= RowHeight(M(menu).items[size_t(i)]);
    return top;
}

// Whether the menu's window opened left of the window of the menu above it.
bool OpenedLeft(id window)
{
    const std::vector<id>& windows = TrackedWindows();
    const auto found = std::find(windows.begin(), windows.end(), window);
    if (found == windows.begin() || found == windows.end())
        return false;
    return SendRect(window, Sel("frame")).origin.x < SendRect(*(found - 1), Sel("frame")).origin.x;
}

// Opens the sub-menu of the item at the index in a window of its own beside the item, as the
// pointer resting on the item does: on the side its menu opened to (right of the first menu)
// with its first row level with the item's, on the other side where the screen ends that way,
// and kept above the screen's bottom. The window (retain count 1, released when closed) shows
// the item at the highlighted index.
id OpenSubmenuWindow(id window, id menu, NSInteger index, NSInteger highlighted,
                     std::shared_ptr<MenuShown>* shownOut = nullptr)
{
    id sub = I(M(menu).items[size_t(index)]).submenu;
    auto shown = std::make_shared<MenuShown>(sub, highlighted);
    if (shownOut)
        *shownOut = shown;
    const CGRect parent = SendRect(window, Sel("frame"));
    const CGRect screen = ScreenFrame();
    const CGSize size = MenuWindowSize(sub);
    const double right = CGRectGetMaxX(parent);
    const double left = parent.origin.x - size.width;
    CGPoint topLeft = CGPointMake(right, RowTop(window, menu, index) + kMenuMargin);
    if (OpenedLeft(window))
        topLeft.x = left >= screen.origin.x ? left : right;
    else if (right + size.width > CGRectGetMaxX(screen))
        topLeft.x = left;
    topLeft.y = std::max(topLeft.y, screen.origin.y + size.height);
    id subWindow = NewMenuWindow(shown, topLeft);
    Send(subWindow, Sel("setTitle:"), NewStringObject(Utf8Of(M(sub).title).empty() ? "Menu" : Utf8Of(M(sub).title)));
    Send(subWindow, Sel("orderFront:"), static_cast<id>(nullptr));
    Send(subWindow, Sel("displayIfNeeded"));
    return subWindow;
}

NSInteger IndexOfItemIn(id menu, id item)
{
    const auto& items = M(menu).items;
    auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : NSInteger(found - items.begin());
}

// ---- A menu a person answers ------------------------------------------------------------------

// The menus shown by level, beside TrackedWindows(), and what the pointer did.
struct HandTracking
{
    std::vector<std::shared_ptr<MenuShown>> shown;
    bool pressed = false;
    bool dragged = false;
    id chosen = nullptr;
};

// The index of the row under the point (screen points) in the menu's window, or -1.
NSInteger RowAt(id window, id menu, CGPoint point)
{
    const CGRect frame = SendRect(window, Sel("frame"));
    double top = CGRectGetMaxY(frame) - kMenuMargin;
    const auto& items = M(menu).items;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const double bottom = top - RowHeight(items[i]);
        if (point.y <= top && point.y > bottom)
            return NSInteger(i);
        top = bottom;
    }
    return -1;
}

// Closes the windows of the levels above the level.
void CloseLevelsAbove(size_t level, HandTracking& t)
{
    while (TrackedWindows().size() > level + 1)
    {
        id window = TrackedWindows().back();
        TrackedWindows().pop_back();
        t.shown.pop_back();
        Send(window, Sel("close"));
    }
}

void HighlightRow(size_t level, NSInteger row, HandTracking& t)
{
    if (t.shown[level]->highlighted == row)
        return;
    t.shown[level]->highlighted = row;
    Send(Send<id>(TrackedWindows()[level], Sel("contentView")), Sel("setNeedsDisplay:"), YES);
}

void EndHandTracking(NSInteger code)
{
    Send(Send<id>(objc_getClass("NSApplication"), Sel("sharedApplication")), Sel("stopModalWithCode:"), code);
}

// Every input event while the menu is tracked comes here: the pointer over an item highlights
// it (and opens its sub-menu beside it, closing deeper ones); a release over an enabled item
// after a press or a drag chooses it; a press outside the menu's windows or Escape dismisses.
bool TrackByHand(id event, HandTracking& t)
{
    const NSUInteger type = Send<NSUInteger>(event, Sel("type"));
    switch (type)
    {
    case NSEventTypeKeyDown:
        if (Send<unsigned short>(event, Sel("keyCode")) == 53) // Escape
            EndHandTracking(-1);
        return true;
    case NSEventTypeKeyUp:
    case NSEventTypeFlagsChanged:
    case NSEventTypeScrollWheel:
        return true;
    case NSEventTypeMouseMoved:
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged:
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown:
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp:
        break;
    default:
        return false;
    }
    const CGPoint point = Send<CGPoint>(Send<id>(event, Sel("window")), Sel("convertBaseToScreen:"),
                                        Send<CGPoint>(event, Sel("locationInWindow")));
    // The deepest menu window under the pointer.
    size_t level = TrackedWindows().size();
    while (level > 0 && !CGRectContainsPoint(SendRect(TrackedWindows()[level - 1], Sel("frame")), point))
        --level;
    const bool inside = level > 0;
    NSInteger row = -1;
    id item = nullptr;
    if (inside)
    {
        --level;
        id menu = t.shown[level]->menu;
        row = RowAt(TrackedWindows()[level], menu, point);
        item = row >= 0 ? M(menu).items[size_t(row)] : nullptr;
        if (item && (I(item).separator || !I(item).enabled))
            item = nullptr;
    }
    switch (type)
    {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown:
        if (!inside)
            EndHandTracking(-1);
        else
            t.pressed = true;
        return true;
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp:
        if (item && !I(item).submenu && (t.pressed || t.dragged))
        {
            t.chosen = item;
            HighlightRow(level, row, t);
            EndHandTracking(t.shown[0]->highlighted);
        }
        return true;
    default:
        if (type != NSEventTypeMouseMoved)
            t.dragged = true;
        if (!inside)
            return true;
        HighlightRow(level, item ? row : -1, t);
        if (item && I(item).submenu)
        {
            const bool open = t.shown.size() > level + 1 && t.shown[level + 1]->menu == I(item).submenu;
            if (!open)
            {
                CloseLevelsAbove(level, t);
                std::shared_ptr<MenuShown> sub;
                TrackedWindows().push_back(OpenSubmenuWindow(TrackedWindows()[level], t.shown[level]->menu, row, -1, &sub));
                t.shown.push_back(sub);
            }
        }
        else
            CloseLevelsAbove(level, t);
        return true;
    }
}

} // namespace

id PresentMenu(id menu, id highlighted, CGRect anchor, bool dropDown)
{
    AppKitModalRecord record;
    record.kind = AppKitModalKind::Menu;
    record.messageText = Utf8Of(M(menu).title);
    RecordItems(menu, 0, record);
    // The menu shows while it is tracked; the window goes when tracking ends.
    auto shown = std::make_shared<MenuShown>(menu, IndexOfItemIn(menu, highlighted));
    CGPoint topLeft = CGPointMake(anchor.origin.x, anchor.origin.y); // below the anchor
    if (shown->highlighted >= 0) // the highlighted row over the anchor
    {
        double above = kMenuMargin;
        for (NSInteger i = 0; i < shown->highlighted; ++i)
            above += RowHeight(M(menu).items[size_t(i)]);
        topLeft.y = CGRectGetMaxY(anchor) - (anchor.size.height - kMenuRowHeight) / 2 + above;
    }
    // On the screen: moved left from its right edge and up from its bottom.
    const CGRect screen = ScreenFrame();
    const CGSize size = MenuWindowSize(menu, anchor.size.width);
    topLeft.x = std::max(screen.origin.x, std::min(topLeft.x, CGRectGetMaxX(screen) - size.width));
    topLeft.y = std::min(CGRectGetMaxY(screen), std::max(topLeft.y, screen.origin.y + size.height));
    id window = NewMenuWindow(shown, topLeft, anchor.size.width, // as wide as the button at least
                              dropDown ? X11::EPopUp::DropDown : X11::EPopUp::Menu);
    Send(window, Sel("setTitle:"), NewStringObject(record.messageText.empty() ? "Menu" : record.messageText));
    std::vector<id> outer;
    outer.swap(TrackedWindows());
    TrackedWindows().push_back(window);
    Send(window, Sel("orderFront:"), static_cast<id>(nullptr));
    Send(window, Sel("displayIfNeeded"));
    id chosen = nullptr;
    PresentModal(std::move(record), -1, [&](const AppKitModalEntry& entry, AppKitModalRecord& answered) -> NSInteger {
        id item = ItemAtPath(menu, entry.choice);
        if (!item || I(item).separator || !I(item).enabled || I(item).submenu)
        {
            answered.refused = true;
            return -1;
        }
        chosen = item;
        // The way to the item as tracking shows it: each item on the path highlighted, the
        // sub-menus on the way open beside their items.
        shown->highlighted = entry.choice.front();
        Send(Send<id>(window, Sel("contentView")), Sel("setNeedsDisplay:"), YES);
        Send(window, Sel("displayIfNeeded"));
        id level = menu;
        for (size_t i = 0; i + 1 < entry.choice.size(); ++i)
        {
            TrackedWindows().push_back(
                OpenSubmenuWindow(TrackedWindows().back(), level, entry.choice[i], entry.choice[i + 1]));
            level = I(M(level).items[size_t(entry.choice[i])]).submenu;
        }
        if (entry.action)
            entry.action();
        while (TrackedWindows().size() > 1)
        {
            id subWindow = TrackedWindows().back();
            TrackedWindows().pop_back();
            Send(subWindow, Sel("close"));
        }
        return entry.choice.front();
    },
    nullptr, [&](AppKitModalRecord& answered) -> NSInteger {
        HandTracking tracking;
        tracking.shown.push_back(shown);
        EventInterceptor outerInterceptor =
            SetEventInterceptor([&tracking](id event) { return TrackByHand(event, tracking); });
        // Tracking also ends when the window the menu was opened from (the key window) goes.
        const NSInteger answer =
            RunModalByHand(nullptr, static_cast<CFStringRef>(static_cast<const void*>(NSEventTrackingRunLoopMode)),
                           -1, &answered.abandoned, KeyWindow());
        SetEventInterceptor(std::move(outerInterceptor));
        CloseLevelsAbove(0, tracking);
        chosen = tracking.chosen;
        return chosen ? answer : -1;
    });
    TrackedWindows().swap(outer);
    Send(window, Sel("close"));
    return chosen;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

NSWindow* NSMenuTestTrackedWindow(void)
{
    return NSMenuTestTrackedWindowAt(0);
}

NSWindow* NSMenuTestTrackedWindowAt(size_t level)
{
    const std::vector<id>& windows = TrackedWindows();
    return level < windows.size() ? reinterpret_cast<NSWindow*>(windows[level]) : nullptr;
}

NSWindow* NSMenuTestNewWindow(NSMenu* menu, NSInteger highlighted)
{
    if (!menu)
        return nullptr;
    auto shown = std::make_shared<MenuShown>(AsId(menu), highlighted);
    const CGRect screen = ScreenFrame();
    return reinterpret_cast<NSWindow*>(NewMenuWindow(shown, CGPointMake(screen.origin.x, CGRectGetMaxY(screen))));
}
