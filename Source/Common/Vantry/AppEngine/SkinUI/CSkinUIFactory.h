#pragma once

#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/Containers/CNamedAttributes.h"

#include <memory>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::GUI {
class IResourcesManager;
}

namespace Vantry::AppEngine {

class CModelState;
class CSkinParser;
class ICustomWidgetFactory;
class ISkinWidget;

// Reads one ORBIX skin document into the widget that hosts it, in two passes over the same
// parser: the pre-parse collects the identifiers the user-interface elements refer to (so that
// unreferenced objects are never made), the build pass makes the model and the widgets and
// configures the hosting widget through its SKIN element. A pre-parse run on its own is the
// first pass of the next load. GUI thread only.
class CSkinUIFactory
{
public:
    // None is owned; all must outlive the factory. The extra argument is the parent skin data
    // of a nested skin (null for a whole skin).
    CSkinUIFactory(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinWidget* pSkinWidget,
                   GUI::IResourcesManager* pResources, ISkinUI* pParentSkinData);
    // Resets the handler state, then destroys the handler.
    ~CSkinUIFactory();

    CSkinUIFactory(const CSkinUIFactory&) = delete;
    CSkinUIFactory& operator=(const CSkinUIFactory&) = delete;

    // Both passes (the first only when no pre-parse went before); the state (may be null) is
    // applied to the model once it is built. False when a parse failed.
    bool LoadSkinFile(const char* pPath, CModelState* pInitialState);
    bool LoadSkinString(const char* pText, CModelState* pInitialState);
    // The model pass alone.
    bool PreParseSkinFile(const char* pPath);
    bool PreParseSkinString(const char* pText);
    // Appends the tag to the custom widgets both passes register; true.
    bool RegisterCustomWidgetFactory(const char* pTag, const ICustomWidgetFactory* pFactory, bool owned);
    // A fresh default state with its root initialisation.
    void ResetHandlerState();

    // Set: the SKIN element starts from the default font; clear: from the host's font.
    void SetResetFontFlag(bool reset) { m_bResetFont = reset; }
    bool GetResetFontFlag() const { return m_bResetFont; }
    bool IsPreParsed() const { return m_bPreParsed; }
    // Set: skin texts loaded from now on are trusted by their host (full script engines).
    // Files are trusted by their place (CGUISkinData::IsTrustedFile).
    void SetTrustedString(bool trusted) { m_bTrustedString = trusted; }
    CSkinUIElementsHandler& GetElementsHandler() { return *m_pHandler; }

    // The SKIN element's forms.
    bool OnSkinPreParse(const Containers::IConstNamedAttributes& attributes);
    bool BuildSkinRoot(const Containers::IConstNamedAttributes& attributes);
    bool OnSkinEnd();

private:
    bool PreParse(const char* pSource, bool file);
    bool Build(const char* pSource, bool file, CModelState* pInitialState);
    bool Load(const char* pSource, bool file, CModelState* pInitialState);
    // A whole skin's model gets full script engines only when its document is trusted. A nested
    // skin builds into its container's model: an untrusted document gets no engine when the
    // container's is full, and shares a sandboxed one.
    void ChooseScriptEngines(const char* pSource, bool file);
    // The handler's current scale times the current layout cell's scale, else the skin's zoom.
    double GetEffectivePixelScale() const;
    void ReadHeader(const Containers::IConstNamedAttributes& attributes);
    bool ReadRightClickAction(const Containers::IConstNamedAttributes& attributes, bool& hasRightClick);
    bool ReadBackground(const Containers::IConstNamedAttributes& attributes, bool wholeSkin, Core::C2DSize& size,
                        bool& fixedSize);
    bool Host(const Containers::IConstNamedAttributes& attributes, const Core::C2DSize& size, bool useSize,
              bool hasRightClick, CSkinUIElementsHandler::CHandlerState& newState);
    bool PublishWindowObjects(const Containers::IConstNamedAttributes& attributes, double initialOpacity);

    Core::IMessageLog* m_pLog;
    CSkinParser* m_pParser;
    bool m_bPreParsed = false;
    bool m_bTrustedString = false;
    ISkinWidget* m_pSkinWidget;
    bool m_bExtraStatePushed = false;
    bool m_bExtraContextPushed = false;
    bool m_bResetFont = false;
    // What the SKIN element's end publishes for a whole skin.
    bool m_bPublishWindowObjects = false;
    double m_InitialOpacity = 1.0;
    Containers::CNamedAttributes m_SkinAttributes;
    std::unique_ptr<CSkinUIElementsHandler> m_pHandler;
};

// The "window.opacity" text: a percentage divided by 100 when it holds '%' (default 100), else
// a plain number (default 1); a text that reads as a non-finite number counts as the default.
// Clamped to [0, 1].
double ReadWindowOpacity(const char* pText);

} // namespace Vantry::AppEngine
