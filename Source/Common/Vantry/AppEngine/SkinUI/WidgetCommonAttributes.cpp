/*
 * Turns the attribute text of a skin element into what a widget needs: a cursor, a compositing
 * operator number, a pixel scale, and an image with its mouse mask. The cursor and operator
 * readers look names up in two constant tables and fall back to a default. Image loading first
 * settles the file paths through the handler's parser and then asks the graphics resources for
 * bitmaps at one common scale. The adapter at the end lets a native widget stand where a 2D
 * picture is expected, by forwarding calls to the widget.
 */
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWidgetIterator.h"
#include "Vantry/Graphics/GraphicResourcesManager.h"
#include "Vantry/Graphics/IBitmap.h"

#include <cstring>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// One row of a name table. The lookups compare with strcmp, so case matters and the first match
// ends the search.
struct SNamedNumber
{
    const char* pName;
    int number;
};

// The kinds of CCursor::CreateSystemCursor by the names after "system::".
constexpr SNamedNumber kSystemCursors[] = {
    {"normal", 0}, {"hand", 1}, {"cross", 2}, {"wait", 3},
    {"up", 4}, {"size", 5}, {"size_h", 6}, {"size_v", 7},
    {"size_up_left", 8}, {"size_up_right", 9}, {"no", 10}, {"working", 11},
    {"Ibeam", 12}, {"open_hand", 13},
};

// cairo's compositing operators; 13 (saturate) has no name.
constexpr SNamedNumber kBlendModes[] = {
    {"clear", 0}, {"src", 1}, {"src_over", 2}, {"src_in", 3},
    {"src_out", 4}, {"src_atop", 5}, {"dst", 6}, {"dst_over", 7},
    {"dst_in", 8}, {"dst_out", 9}, {"dst_atop", 10}, {"xor", 11},
    {"plus", 12}, {"multiply", 14}, {"screen", 15}, {"overlay", 16},
    {"darken", 17}, {"lighten", 18}, {"color_dodge", 19}, {"color_burn", 20},
    {"hard_light", 21}, {"soft_light", 22}, {"difference", 23}, {"exclusion", 24},
    {"hue", 25}, {"saturation", 26}, {"color", 27}, {"value", 28},
};

// The number of "src_over" in the table above; the two must stay equal.
constexpr int kDefaultBlendMode = 2;
constexpr const char* kSystemCursorPrefix = "system::";

// The reason needs its own full stop, because another sentence is appended to it: 'foo': unknown
// system cursor. Using default cursor instead.
void WarnCursor(const CSkinUIElementsHandler& handler, const char* pSubject, const char* pReason)
{
    const std::string text = std::string("'") + pSubject + "': " + pReason + " Using default cursor instead.";
    handler.LogMessage(Core::IMessageLog::kWarning, text.c_str());
}

// The extension of the path's last component with its dot; empty without one.
const char* GetExtension(const char* pPath)
{
    // The dot is searched for only after the last slash, so a dotted folder is not taken for an
    // extension: "skin.v2/button" gives an empty text, "skin.v2/button.png" gives ".png".
    const char* pName = std::strrchr(pPath, '/');
    const char* pDot = std::strrchr(pName ? pName : pPath, '.');
    return pDot ? pDot : "";
}

} // namespace

GUI::ICursor* ReadCursorAttribute(const CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes)
{
    const char* pText = attributes.GetValue("cursor");
    // An absent or empty attribute is a normal case and returns before any warning can be logged.
    if (pText == nullptr || *pText == '\0')
        return nullptr;
    Core::CCharString path;
    path.Attach(handler.GetParser().ReadFileAttribute(attributes, "cursor", "", nullptr));
    if (path.IsEmpty())
        return nullptr;
    // The prefix is searched for anywhere in the text, since the parser may have put a folder
    // before it. "skins/main/system::hand" leaves "hand", which the table maps to 1.
    if (const char* pPrefix = std::strstr(path.GetString(), kSystemCursorPrefix))
    {
        const char* pName = pPrefix + std::strlen(kSystemCursorPrefix);
        for (const SNamedNumber& cursor : kSystemCursors)
        {
            if (std::strcmp(cursor.pName, pName) == 0)
                return GUI::CCursor::CreateSystemCursor(cursor.number);
        }
        WarnCursor(handler, pName, "unknown system cursor.");
        return nullptr;
    }
    // Missing resources give null here and end in the same warning as a file that did not load.
    GUI::ICursor* pCursor = handler.GetResources() ? handler.GetResources()->GetCursor(path.GetString()) : nullptr;
    if (pCursor == nullptr)
        WarnCursor(handler, path.GetString(), "could not load cursor.");
    return pCursor;
}

int ParseBlendMode(const char* pText)
{
    if (pText == nullptr)
        return kDefaultBlendMode;
    for (const SNamedNumber& mode : kBlendModes)
    {
        if (std::strcmp(mode.pName, pText) == 0)
            return mode.number;
    }
    return kDefaultBlendMode;
}

// Image loading and the scale of the published mouse positions both multiply by this value, so a
// change here affects both.
double GetBuiltSkinZoom(const CSkinUIElementsHandler& handler)
{
    return handler.GetSkinData().GetPixelScale();
}

bool LoadImageWithMasks(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                        const std::vector<const char*>& nameParts, Graphics::ISharedBitmap*& pImage,
                        Graphics::ISharedBitmap*& pMouseMask)
{
    // Cleared first, so that the early returns below leave both outputs defined.
    pImage = nullptr;
    pMouseMask = nullptr;

    // "ignore_mask_files" wins over the two single switches, which are read only when it is not
    // true.
    bool ignoreMaskFile = true;
    bool ignoreMouseMaskFile = true;
    if (!IsAttributeTrue(attributes, "ignore_mask_files"))
    {
        ignoreMaskFile = IsAttributeTrue(attributes, "ignore_mask_file");
        ignoreMouseMaskFile = IsAttributeTrue(attributes, "ignore_mouse_mask_file");
    }
    const bool opaqueMouseMask = IsAttributeTrue(attributes, "opaque_mouse_mask");
    const double imageScaling = GetDoubleAttribute(attributes, "image_scaling", 1.0);

    CSkinParser& parser = handler.GetParser();
    Core::CCharString imagePath;
    imagePath.Attach(parser.ReadFileAttributeWithFallback(attributes, nameParts));

    Core::CCharString maskPath;
    if (!ignoreMaskFile)
    {
        const char* pExtension = GetExtension(imagePath.GetString());
        const bool ownAlpha = std::strcmp(pExtension, ".png") == 0 || std::strcmp(pExtension, ".svg") == 0;
        // An image type that carries its own alpha skips the mask lookup unless "ignore_mask_file"
        // is explicitly false: "a.png" looks for no mask, "a.bmp" does. The comparison is exact,
        // so ".PNG" counts as a type without alpha.
        if (IsAttributeFalse(attributes, "ignore_mask_file") || !ownAlpha)
            maskPath.Attach(parser.ReadFileAttributeWithSuffixFallback(attributes, nameParts, {"_mask"}));
    }

    // The factors multiply: scaling 1.5, "image_scaling" 2 and zoom 1 give 3. The mouse mask below
    // uses the same scale as the image.
    const double scale = handler.GetScaling() * imageScaling * GetBuiltSkinZoom(handler);
    GUI::IResourcesManager* pResources = handler.GetResources();
    if (pResources == nullptr)
        return false;
    Graphics::IGraphicResourcesManager& graphics = pResources->GetGraphicResources();

    bool transparent = false;
    pImage = graphics.GetMaskedImage(imagePath.GetString(), maskPath.GetString(), &transparent, scale);

    // Returning here leaves the mouse mask null even for a transparent image.
    if (opaqueMouseMask)
        return transparent;
    Core::CCharString mouseMaskPath;
    if (!ignoreMouseMaskFile)
        mouseMaskPath.Attach(parser.ReadFileAttributeWithSuffixFallback(attributes, nameParts, {"_mouse", "_mask"}));
    // A mask file takes precedence over the image's alpha; an image that is not transparent and
    // has no file gets no mouse mask.
    if (!mouseMaskPath.IsEmpty())
        pMouseMask = graphics.GetImage(mouseMaskPath.GetString(), nullptr, scale);
    else if (transparent)
        pMouseMask = graphics.GetAlphaMask(imagePath.GetString(), scale);
    return transparent;
}

} // namespace Vantry::AppEngine

CRecursiveWidgetGraphics::CRecursiveWidgetGraphics(Vantry::GUI::CWidget& widget) : m_Widget(widget)
{
}

CRecursiveWidgetGraphics::~CRecursiveWidgetGraphics() = default;

void CRecursiveWidgetGraphics::Draw(Vantry::Graphics::IDrawSurface& surface) const
{
    if (const Vantry::Graphics::I2DGraphics* pGraphics = m_Widget.GetGraphics())
        pGraphics->Draw(surface);
}

bool CRecursiveWidgetGraphics::HitTest(const Vantry::Core::C2DPoint& point) const
{
    const Vantry::Graphics::I2DGraphics* pGraphics = m_Widget.GetGraphics();
    return pGraphics && pGraphics->HitTest(point);
}

bool CRecursiveWidgetGraphics::SetOpacity(double alpha)
{
    Vantry::Graphics::I2DGraphics* pGraphics = m_Widget.GetGraphics();
    Vantry::GUI::CWidgetIterator children(&m_Widget, false);
    children.Begin();
    if (!children.IsEnd())
        return pGraphics && pGraphics->SetOpacity(1.0);
    // The two opacities multiply: a widget at 0.5 drawn with alpha 0.8 gets 0.4.
    if (pGraphics)
        pGraphics->SetOpacity(static_cast<double>(m_Widget.GetOpacity()) * alpha);
    return false;
}

bool CRecursiveWidgetGraphics::IsTransparent() const
{
    return m_Widget.IsTransparent();
}

void CRecursiveWidgetGraphics::SetSize(const Vantry::Core::C2DSize& size)
{
    // This resizes the real widget, not just its picture.
    m_Widget.SetSize(size);
}

Vantry::Core::C2DSize CRecursiveWidgetGraphics::GetSize() const
{
    return m_Widget.GetSize();
}

Vantry::Core::IEventProvider& CRecursiveWidgetGraphics::GetSizeEvent() const
{
    return m_Widget.GetSizeEvent();
}
