// The script elements of a model: script sources and script classes of model objects.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/PathUtilities.h"

#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

// Numbers the sections per source, so that several scripts of one document stay distinct:
// "main.xml#1", then "main.xml#2".
std::string CSkinModelFactory::NextScriptSectionName(const std::string& source)
{
    return source + "#" + std::to_string(++m_ScriptSourceCounter[source]);
}

// Takes a script from the "script" attribute or, when that is absent or empty, from the file in
// "src". Any script is refused without an engine or inside a collection, before the ids in
// "requires" are added.
bool CSkinModelFactory::OnScriptStart(const IConstNamedAttributes& attributes)
{
    const char* pSource = attributes.GetValue("src");
    const char* pScript = attributes.GetValue("script");
    if (!pSource && !pScript)
    {
        LogMessage(Core::IMessageLog::kError, "SCRIPT: missing mandatory src attribute.");
        return false;
    }
    IAppScriptEngine* pEngine = GetScriptEngine();
    if (!pEngine)
    {
        LogMessage(Core::IMessageLog::kWarning, "SCRIPT: current engine does not supports scripts.");
        return false;
    }
    if (m_pTargetModel)
    {
        LogMessage(Core::IMessageLog::kError, "cannot use SCRIPT tag inside of a collection - tag is ignored.");
        return false;
    }
    AddIdList(attributes.GetValue("requires"), m_pScriptExposedIds);

    if (pScript && *pScript)
    {
        const std::string name = NextScriptSectionName(m_pParser ? m_pParser->GetCurrentFilePath() : "");
        return pEngine->AddScriptText(name.c_str(), pScript, m_pLog,
                                      m_pParser ? m_pParser->GetCurrentLineNumber() - 1 : 0);
    }
    // An attribute that is present but empty means there is nothing to run, which is no error.
    if (!pSource || !*pSource)
        return true;

    Core::CCharString path(pSource);
    System::MakeAbsolutePath(path, m_pParser ? m_pParser->GetRootPath() : "");
    // Script files follow the rule of included documents: regular files inside the skin's
    // folders, so that engines reading them later inherit it.
    if (m_pParser && !m_pParser->AcceptIncludedFile(path.GetString()))
        return false;
    // Without preprocessing the engine gets the path only; the text is loaded here just for the
    // substitution.
    if (!IsAttributeTrue(attributes, "preprocess"))
        return pEngine->AddScriptFile(path.GetString(), m_pLog);

    char* pText = nullptr;
    // LoadTextFile has logged the reason already, and the element still counts as handled.
    if (!LoadTextFile(path.GetString(), pText, m_pLog))
        return true;
    // Takes over the array from LoadTextFile. It stays null for an empty file, hence the empty
    // text used in its place below.
    const std::unique_ptr<char[]> text(pText);
    char* pSubstituted = nullptr;
    if (m_pParser)
        m_pParser->SubstituteText(text ? text.get() : "", pSubstituted);
    const std::unique_ptr<char[]> substituted(pSubstituted);
    // Falls back on the unchanged text when there is no parser or the substitution delivered
    // nothing.
    const char* pCode = substituted ? substituted.get() : (text ? text.get() : "");
    const std::string name = NextScriptSectionName(path.GetString());
    return pEngine->AddScriptText(name.c_str(), pCode, m_pLog, 0);
}

// A missing engine is accepted silently here, whereas OnScriptStart reports it and fails.
bool CSkinModelFactory::OnScriptObjectClassStart(const IConstNamedAttributes& attributes)
{
    IAppScriptEngine* pEngine = GetScriptEngine();
    if (!pEngine)
        return true;
    return pEngine->SetObjectScriptClass(attributes.GetValue("object_id"), attributes.GetValue("class_name"));
}

} // namespace Vantry::AppEngine
