// Tooltip rectangles kept per view, and the hover that asks their owners for the text.

#include "AppKit/AppKitInternal.h"

#include <map>
#include <vector>

namespace PlatformImpl {

namespace {

struct ToolTip
{
    NSToolTipTag tag;
    CGRect rect;
    id owner; // not retained
    void* userData;
};

std::map<id, std::vector<ToolTip>>& ToolTips()
{
    static std::map<id, std::vector<ToolTip>> tips;
    return tips;
}

NSToolTipTag AddToolTipRect(id self, SEL cmd, CGRect rect, id owner, void* userData)
{
    CheckMainThread(self, cmd);
    static NSToolTipTag s_lastTag = 0;
    const NSToolTipTag tag = ++s_lastTag;
    ToolTips()[self].push_back({tag, rect, owner, userData});
    return tag;
}

void RemoveToolTip(id self, SEL cmd, NSToolTipTag tag)
{
    CheckMainThread(self, cmd);
    auto found = ToolTips().find(self);
    if (found == ToolTips().end())
        return;
    std::erase_if(found->second, [tag](const ToolTip& tip) { return tip.tag == tag; });
    if (found->second.empty())
        ToolTips().erase(found);
}

void RemoveAllToolTips(id self, SEL)
{
    ToolTips().erase(self);
}

} // namespace

void RegisterViewToolTipMethods(Class view)
{
    AddMethod(view, "addToolTipRect:owner:userData:", AddToolTipRect, "q@:{CGRect={CGPoint=dd}{CGSize=dd}}@^v");
    AddMethod(view, "removeToolTip:", RemoveToolTip, "v@:q");
    AddMethod(view, "removeAllToolTips", RemoveAllToolTips, "v@:");
}

void ToolTipsForgetView(id view)
{
    ToolTips().erase(view);
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" size_t NSViewTestToolTipCount(NSView* view)
{
    auto found = ToolTips().find(AsId(view));
    return found == ToolTips().end() ? 0 : found->second.size();
}

extern "C" bool NSViewTestToolTipRect(NSView* view, size_t index, CGRect* rect)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end() || index >= found->second.size())
        return false;
    if (rect)
        *rect = found->second[index].rect;
    return true;
}

bool NSViewTestHoverToolTip(NSView* view, CGPoint point, std::string* text)
{
    auto found = ToolTips().find(AsId(view));
    if (found == ToolTips().end())
        return false;
    const std::vector<ToolTip> tips = found->second;
    for (auto it = tips.rbegin(); it != tips.rend(); ++it)
    {
        const CGRect& r = it->rect;
        if (point.x < r.origin.x || point.y < r.origin.y || point.x >= CGRectGetMaxX(r) || point.y >= CGRectGetMaxY(r))
            continue;
        id owner = it->owner;
        if (!owner)
            return false;
        id string = nullptr;
        if (Send<BOOL>(owner, Sel("isKindOfClass:"), objc_getClass("NSString")))
            string = owner;
        else if (Send<BOOL>(owner, Sel("respondsToSelector:"), Sel("view:stringForToolTip:point:userData:")))
            string = Send<id>(owner, Sel("view:stringForToolTip:point:userData:"), AsId(view), it->tag, point,
                              it->userData);
        if (!string)
            return false;
        if (text)
            *text = Utf8Of(string);
        return true;
    }
    return false;
}
