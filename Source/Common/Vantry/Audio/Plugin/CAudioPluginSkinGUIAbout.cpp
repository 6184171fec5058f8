/*
 * Shows the About box in one of two forms. When a path to an About file is given and exists, a
 * modal skin dialog is built from that file and handed the product and skin details. If the file
 * is missing or the dialog can't be created, control falls through to a plain message box whose
 * title and text are composed from the same facts.
 */
#include "Vantry/AppEngine/CGUISkinAboutDialog.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AboutBoxText.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/FileSystemUtilities.h"

namespace Vantry::Audio::Plugin {

namespace {

// Returns one of the two pointers it was given, not a copy; a null and an empty text both give the
// fallback.
const char* OrIfEmpty(const char* pText, const char* pFallback)
{
    return pText && *pText ? pText : pFallback;
}

} // namespace

void CAudioPluginSkinGUI::ShowAboutBox()
{
    const DSP::IConstProductInfo* pProduct = m_Connections.GetProductInfo();
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    const char* pAboutFile = pPaths ? pPaths->GetAboutFilePath() : nullptr;
    if (pAboutFile && *pAboutFile && System::PathExists(pAboutFile))
    {
        // The two scales multiply: a host scale of 2 and a skin zoom of 1.5 open the dialog at 3.
        AppEngine::CGUISkinAboutDialog dialog(pAboutFile, m_HostScale * m_SkinZoom);
        // The product's own About skin runs its scripts in full engines.
        dialog.GetSkinWidget().GetSkinData().AddTrustedRoot(pPaths->GetFactoryDataPath());
        if (pProduct)
        {
            dialog.SetProductInfo(*pProduct);
            dialog.SetDefine("SKIN_NAME", OrIfEmpty(m_SkinWidget.GetName(), "No Name"));
            dialog.SetDefine("SKIN_AUTHOR", OrIfEmpty(m_SkinWidget.GetAuthor(), "Unknown"));
            dialog.SetDefine("SKIN_ENGINE_VERSION", m_SkinWidget.GetEngineLanguageVersion());
        }
        // Over the editor's view; a free window while the editor has none.
        const bool created = HasView() ? dialog.Create(static_cast<GUI::IWidget*>(&m_SkinWidget))
                                       : dialog.Create(static_cast<NSWindow*>(nullptr));
        // Returns early only after the dialog has run, so a failed Create still ends in the
        // message box.
        if (created)
        {
            dialog.Center();
            dialog.RunModal();
            return;
        }
    }
    SAboutSkinFacts skin;
    skin.pName = m_SkinWidget.GetName();
    skin.pAuthor = m_SkinWidget.GetAuthor();
    skin.pComment = m_SkinWidget.GetComment();
    skin.pEngineVersion = m_SkinWidget.GetEngineLanguageVersion();
    Core::CCharString title;
    Core::CCharString text;
    ComposeAboutBoxText(pProduct, skin, m_Connections.GetOptions().guiOption1, title, text);
    GUI::ShowInfoMessageBox(m_SkinWidget.GetNativeHandle(), text.GetString(), title.GetString());
}

} // namespace Vantry::Audio::Plugin
