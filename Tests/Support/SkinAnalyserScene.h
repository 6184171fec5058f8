#pragma once

// The "analyser-skin" scene's document and layout, the root element of a skin document, and
// the showing of a skin document in a window: two curves, the first peaking at kPeakHz over a frequency axis from 0 to 20 kHz in the
// scene's model, drawn by curve graphs of kGraphWidth pixels placed kGraphLeft points from the
// window's left edge.

#include <AppKit/AppKit.h>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <memory>
#include <string>

namespace SkinAnalyserScene {

constexpr int kWidth = 297;
constexpr int kHeight = 137;
constexpr int kGraphLeft = 56;
constexpr int kGraphWidth = 241;
constexpr int kGraphHeight = 121;
constexpr double kPeakHz = 1000.0;
constexpr const char* kCurve0 = "spectrum.curve0";
constexpr const char* kCurve1 = "spectrum.curve1";

// The document's root element "SKIN": it begins the model root and, at its end, runs the
// post-open commands.
class CSkinRootStart : public Vantry::AppEngine::CSkinParser::IStartCommand
{
public:
    explicit CSkinRootStart(Vantry::AppEngine::CSkinUIElementsHandler& handler)
        : m_Handler(handler)
    {}
    bool Execute(const Vantry::Containers::IConstNamedAttributes& attributes) override
    {
        return m_Handler.BeginModelRoot(attributes, false);
    }

private:
    Vantry::AppEngine::CSkinUIElementsHandler& m_Handler;
};

class CSkinRootEnd : public Vantry::AppEngine::CSkinParser::IEndCommand
{
public:
    explicit CSkinRootEnd(Vantry::AppEngine::CSkinUIElementsHandler& handler)
        : m_Handler(handler)
    {}
    bool Execute() override { return m_Handler.ExecutePostOpenCommands(); }

private:
    Vantry::AppEngine::CSkinUIElementsHandler& m_Handler;
};

inline void RegisterSkinRoot(Vantry::AppEngine::CSkinUIElementsHandler& handler)
{
    handler.RegisterElement("SKIN", new CSkinRootStart(handler), new CSkinRootEnd(handler));
}

// The skin with its two graphs bound to the two curve ids.
std::string Document(const char* pCurve0 = kCurve0, const char* pCurve1 = kCurve1);

// One skin built into a window: its log, parser, skin data (over the timer provider and the
// thread invoker, each may be null) and handler, and the adapter that shows its widgets.
struct SBuiltSkin
{
    SBuiltSkin(Vantry::System::ITimerProvider* pTimer, Vantry::System::IThreadInvoker* pInvoker);
    ~SBuiltSkin();

    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CGUISkinData skinData;
    std::unique_ptr<Vantry::AppEngine::CSkinUIElementsHandler> pHandler;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> pAdapter;
    // The root light widget (owned by the adapter) holding the skin's widgets.
    Vantry::GUI::ILightWidget* pRoot = nullptr;
};

// Parses the document (whose model objects must be in the skin's model) into a window of the
// size; the window (retain count 1; the caller closes it before the skin goes), or nil when the
// build failed.
NSWindow* ShowSkin(SBuiltSkin& skin, const std::string& document, int width, int height);

} // namespace SkinAnalyserScene
