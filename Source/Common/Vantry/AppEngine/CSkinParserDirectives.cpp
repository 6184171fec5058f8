/*
 * Carries out the directive elements of a skin: includes, define and template sections, variables,
 * repeats and build-time scripts. Start handlers set a mode flag or begin a recording and the
 * matching end handlers undo it, so they must run in pairs. The variable handlers fill
 * m_variables, SubstituteText puts its values into text, and PopLocalVariables removes local names
 * once the depth has fallen. A repeat is recorded as a template and replayed at its end tag, with
 * the current instance on m_openInstances so that SubstituteText can reach its parameters.
 * m_documents is the stack of open includes, used for the depth limit and the circular check.
 */
#include "Vantry/AppEngine/CSkinParser.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/Formula/CConstantFormulaBuilder.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/CoreUtilities/FormatDoubleText.h"
#include "Vantry/CoreUtilities/IntToString.h"
#include "Vantry/CoreUtilities/ThreadClassicLocale.h"
#include "Vantry/Math/IConstant.h"
#include "Vantry/System/StandardFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;

namespace {

constexpr char kRepeatTemplateId[] = "RepeatTemplate";

// The value of a formula, when it compiles.
bool EvaluateFormula(const char* text, double& value)
{
    // The unique_ptr owns the constant that the builder returns. On failure value keeps what it
    // had, so callers can preset it.
    const std::unique_ptr<Math::IConstant> constant(CreateConstantFromFormula(text));
    if (constant == nullptr)
        return false;
    value = constant->GetValue();
    return true;
}

// Finite and within the int range once truncated: the only values an int conversion is
// defined for.
bool FitsInt(double value)
{
    // The bounds are exclusive and one beyond the int range because a cast drops the fraction:
    // 2147483647.5 passes and becomes 2147483647, while 2147483648.0 is refused.
    return std::isfinite(value) && value > static_cast<double>(INT_MIN) - 1.0 &&
           value < static_cast<double>(INT_MAX) + 1.0;
}

// The number of ";"-separated tokens of an index list.
int CountTokens(const CCharString& list)
{
    // Empty tokens count too, so "a;b;" has three. An empty list would still give one, which is
    // why OnRepeatEnd tests for emptiness first.
    return list.CountOccurrences(";") + 1;
}

} // namespace

bool CSkinParser::OnInclude(const IConstNamedAttributes& attributes)
{
    // Inline content wins over a file attribute, which is then not looked at.
    if (const char* content = attributes.GetValue("content"))
    {
        if (static_cast<int>(m_documents.size()) > kMaxIncludeDepth)
        {
            LogMessage(IMessageLog::kError, "INCLUDE: too many nested includes");
            return false;
        }
        const CCharString text(content);
        // The empty entry makes inline content count towards the include depth. It can't trip the
        // circular check, since IncludeFile compares only non-empty canonical paths.
        m_documents.emplace_back();
        const bool result = ParseOneString(text.GetString());
        m_documents.pop_back();
        return result;
    }
    CCharString path;
    path.Attach(GetPathAttribute(attributes, "file", m_rootPath.GetString()));
    return IncludeFile(path.GetString(), AttributeEquals(attributes, "ignore_missing", "true"));
}

bool CSkinParser::OnIncludeOnce(const IConstNamedAttributes& attributes)
{
    CCharString path;
    path.Attach(GetPathAttribute(attributes, "file", m_rootPath.GetString()));
    if (m_includeOnce.find(path) != m_includeOnce.end())
        return true;
    // Recorded before the file is read, so a file that includes itself once more this way gets
    // true at once instead of the circular include error. The path stays recorded even if the
    // include fails.
    m_includeOnce.insert(path);
    return IncludeFile(path.GetString(), AttributeEquals(attributes, "ignore_missing", "true"));
}

bool CSkinParser::OnIncludeEnd()
{
    return true;
}

bool CSkinParser::IncludeFile(const char* path, bool ignoreMissing)
{
    // Logs the path followed by the reason and returns false, so each refusal below is a single
    // return statement.
    const auto refuse = [this, path](const char* reason) {
        CCharString message(path);
        message.Append(reason);
        LogMessage(IMessageLog::kError, message.GetString());
        return false;
    };
    CCharString canonical;
    // An empty path skips the containment test and leaves canonical empty, which also switches off
    // the circular check below.
    if (path[0] != '\0')
    {
        // Containment first, so nothing is learnt about files outside the tree.
        canonical = CanonicalPath(path);
        if (canonical.IsEmpty() || !IsInsideAllowedRoots(canonical))
            return refuse(": file is outside the skin folder");
    }
    // Comes after the containment test, so ignore_missing does not silence the error for a path
    // outside the allowed folders.
    if (ignoreMissing && !FileExists(path))
        return true;
    // Only files still being read are on the stack: a including b including a is refused, while
    // including b twice in a row is not. Comparing canonical paths catches a file reached by
    // another spelling or through a symbolic link.
    for (const CCharString& document : m_documents)
    {
        if (!canonical.IsEmpty() && document == canonical)
            return refuse(": file is already being read (circular include)");
    }
    if (static_cast<int>(m_documents.size()) > kMaxIncludeDepth)
        return refuse(": too many nested includes");
    // Pushed before the parse so that nested includes see this file as open, and popped whatever
    // the result.
    m_documents.push_back(canonical);
    const bool result = ParseOneFile(path, canonical.GetString());
    m_documents.pop_back();
    return result;
}

bool CSkinParser::OnDefineStart(const IConstNamedAttributes&)
{
    m_bDefinitionMode = true;
    return true;
}

bool CSkinParser::OnDefineEnd()
{
    m_bDefinitionMode = false;
    return true;
}

bool CSkinParser::OnUndefineStart(const IConstNamedAttributes&)
{
    m_bRemovalMode = true;
    return true;
}

bool CSkinParser::OnUndefineEnd()
{
    m_bRemovalMode = false;
    return true;
}

bool CSkinParser::OnTemplateStart(const IConstNamedAttributes& attributes)
{
    // Template mode goes on even when BeginTemplate reports failure, and stays on until
    // OnTemplateEnd clears it.
    m_bTemplateMode = true;
    return m_templateParser.BeginTemplate(attributes);
}

bool CSkinParser::OnTemplateEnd()
{
    m_templateParser.EndTemplate();
    m_bTemplateMode = false;
    return true;
}

bool CSkinParser::OnVariable(const IConstNamedAttributes& attributes)
{
    // The value comes from the first attribute present, in the order script, formula, value. With
    // none of them the variable is set to an empty text.
    const char* id = attributes.GetValue("id");
    if (id == nullptr || id[0] == '\0')
    {
        LogMessage(IMessageLog::kError, "mandatory id for VARIABLE attribute empty or missing");
        return false;
    }
    // The override attribute only silences the warning; the old value is replaced either way.
    if (m_variables.GetValue(id) != nullptr && !IsAttributeTrue(attributes, "override"))
    {
        CCharString message(id);
        message.Append(" variable already in use. New definition will overwrite previous one.");
        LogMessage(IMessageLog::kWarning, message.GetString());
    }
    // A value beyond the limit stops the parse: doubling a variable on every use would
    // otherwise grow without bound.
    const auto setValue = [this, id](const char* text) {
        if (std::strlen(text) > static_cast<size_t>(kMaxVariableLength))
        {
            CCharString reason("VARIABLE '");
            // At most 64 bytes of the id are quoted, which keeps the message short however long
            // the id is.
            reason.AppendChars(id, static_cast<int>(std::min<size_t>(std::strlen(id), 64)));
            CCharString limit;
            limit.Format("': value longer than %d bytes", kMaxVariableLength);
            reason.Append(limit.GetString());
            StopParse(reason.GetString());
            return false;
        }
        m_variables.SetValue(id, text);
        return true;
    };
    if (const char* script = attributes.GetValue("script"))
    {
        char* text = nullptr;
        if (!EnsureScriptEngine() || !m_scriptEngine.EvaluateToString(script, text, m_pLog))
            return false;
        // The result is held in a local so that the script's buffer, which belongs to this method,
        // is released whether or not the value was accepted.
        const bool set = setValue(text);
        delete[] text;
        return set;
    }
    if (const char* formula = attributes.GetValue("formula"))
    {
        double value = 0.0;
        if (!EvaluateFormula(formula, value))
        {
            CCharString message(id);
            message.Append(":'");
            message.Append(formula);
            message.Append("' is an invalid formula.");
            LogMessage(IMessageLog::kError, message.GetString());
            return false;
        }
        CCharString text;
        // Whole numbers are written as integers, so a formula giving 3.0 is stored as "3", while
        // 2.5 goes through FormatDoubleText. FitsInt guards the cast, which is undefined for
        // values outside the int range.
        if (FitsInt(value) && value == std::trunc(value))
            CoreUtilities::IntToString(static_cast<int>(value), text);
        else
            CoreUtilities::FormatDoubleText(value, text);
        m_variables.SetValue(id, text.GetString());
        return true;
    }
    const char* value = attributes.GetValue("value");
    return setValue(value != nullptr ? value : "");
}

bool CSkinParser::OnLocalVariable(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    // Must be read before OnVariable, which creates the name. A variable that already existed is
    // overwritten but not registered as local, so it outlives the scope and keeps its new value.
    const bool existed = id != nullptr && m_variables.GetValue(id) != nullptr;
    const bool result = OnVariable(attributes);
    if (id != nullptr && id[0] != '\0' && !existed)
        m_localVariables.push_back(SLocalVariable{m_nDepth - 1, CCharString(id)});
    return result;
}

bool CSkinParser::OnVariableEnd()
{
    return true;
}

void CSkinParser::PopLocalVariables()
{
    // Works as a stack: removal stops at the first entry, counted from the newest, that is not
    // deeper than the current depth.
    while (!m_localVariables.empty() && m_localVariables.back().depth > m_nDepth)
    {
        m_variables.Remove(m_localVariables.back().name.GetString());
        m_localVariables.pop_back();
    }
}

void CSkinParser::SubstituteText(const char* text, char*& result) const
{
    CCharString out(text);
    size_t first = m_openInstances.size();
    // A null entry is a barrier that hides the instances before it. With A, null, B, C on the
    // list, first ends at 2, so only B and C replace their parameters, in that order.
    while (first > 0 && m_openInstances[first - 1] != nullptr)
        --first;
    for (size_t i = first; i < m_openInstances.size(); ++i)
    {
        char* replaced = nullptr;
        m_openInstances[i]->ReplaceParameters(out.GetString(), replaced);
        // A null result leaves the text as it was. Otherwise out takes over the new buffer and the
        // next instance works on that text.
        if (replaced != nullptr)
            out.Attach(replaced);
    }
    // Variables come after the parameters, so a variable reference brought in by a parameter's
    // value is replaced as well.
    ReplaceDelimitedNames(m_variables, out, kReferenceDelimiter, &m_substitutionBudget);
    // The caller owns the returned buffer.
    result = out.Duplicate();
}

void CSkinParser::InvalidFormula(const char* text)
{
    CCharString message;
    message.Format("Line %d:'", GetCurrentLineNumber());
    message.Append(text);
    message.Append("' is an invalid formula.");
    LogMessage(IMessageLog::kError, message.GetString());
}

bool CSkinParser::ReadFormulaAttribute(const IConstNamedAttributes& attributes, const char* name, double& value)
{
    const char* text = attributes.GetValue(name);
    // An absent or empty attribute is no error: value is left alone, so the caller's default
    // stands.
    if (text == nullptr || text[0] == '\0')
        return true;
    char* end = nullptr;
    // The classic locale fixes the decimal separator as a point, whatever the user's settings. The
    // number must use up the whole text: for "2+3" strtod_l stops at the plus sign, and the text
    // is evaluated as a formula instead.
    const double number = strtod_l(text, &end, CoreUtilities::GetClassicLocale());
    if (end != text && *end == '\0')
    {
        value = number;
        return true;
    }
    double formulaValue = 0.0;
    if (EvaluateFormula(text, formulaValue))
    {
        value = formulaValue;
        return true;
    }
    InvalidFormula(text);
    return false;
}

bool CSkinParser::ReadIntFormulaAttribute(const IConstNamedAttributes& attributes, const char* name, int& value)
{
    const char* text = attributes.GetValue(name);
    // Unlike ReadFormulaAttribute, an absent attribute sets value to 0 and succeeds: strtoll
    // converts nothing, end stays at the terminator, and number is 0.
    if (text == nullptr)
        text = "";
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (*end == '\0' && errno != ERANGE && number >= INT_MIN && number <= INT_MAX)
    {
        value = static_cast<int>(number);
        return true;
    }
    double formulaValue = 0.0;
    if (EvaluateFormula(text, formulaValue) && FitsInt(formulaValue))
    {
        // The fraction is dropped towards zero: a formula giving 3.7 yields 3, and one giving -3.7
        // yields -3.
        value = static_cast<int>(formulaValue);
        return true;
    }
    InvalidFormula(text);
    return false;
}

bool CSkinParser::OnRepeatStart(const IConstNamedAttributes& attributes)
{
    bool result = true;
    m_nRepeatCount = 0;
    if (!ReadIntFormulaAttribute(attributes, "count", m_nRepeatCount))
    {
        // A bad count becomes 0 and the recording below still starts, so the body is captured and
        // OnRepeatEnd finds its template; without an index list nothing is then replayed.
        m_nRepeatCount = 0;
        result = false;
    }
    m_nRepeatStart = 0;
    if (!ReadIntFormulaAttribute(attributes, "start", m_nRepeatStart))
    {
        m_nRepeatStart = 0;
        result = false;
    }
    m_repeatIndexList = attributes.GetValue("index_list");
    if (attributes.GetValue("index_list") != nullptr && attributes.GetValue("count") != nullptr)
        LogMessage(IMessageLog::kWarning, "REPEAT: index_list attribute overrides count attribute");
    m_bRepeatRecording = true;
    Containers::CNamedAttributes id;
    id.SetValue("id", kRepeatTemplateId);
    m_repeatParser.BeginTemplate(id);
    const char* indexName = attributes.GetValue("index_name");
    m_repeatIndexName = indexName != nullptr ? indexName : "index";
    return result;
}

bool CSkinParser::OnRepeatEnd()
{
    m_repeatParser.EndTemplate();
    m_bRepeatRecording = false;
    // Ownership moves from the recorder to body, so the template survives the Clear call below.
    const std::unique_ptr<IParsedTemplate> body(m_repeatParser.GetTemplates().RemoveTemplate(kRepeatTemplateId));
    // The settings are copied and the members reset before the replay, because a repeat inside the
    // replayed body goes through OnRepeatStart and writes the same members.
    const int count = m_nRepeatCount;
    const int start = m_nRepeatStart;
    const CCharString indexList(m_repeatIndexList);
    const CCharString indexName(m_repeatIndexName);
    m_repeatParser.Clear();
    ResetRepeatState();
    if (body == nullptr)
        return true;
    const bool useList = !indexList.IsEmpty();
    // The limit is tested before the first pass, so an oversized repeat replays nothing at all. A
    // zero or negative count passes the test and simply runs no iterations.
    const int iterations = useList ? CountTokens(indexList) : count;
    if (iterations > kMaxRepeatCount)
    {
        CCharString message;
        message.Format("REPEAT: %d iterations exceed the limit of %d", iterations, kMaxRepeatCount);
        LogMessage(IMessageLog::kError, message.GetString());
        return false;
    }
    CCharString value;
    int tokenStart = 0;
    // The flags are tested before each pass, so a stop raised while one pass replays prevents the
    // next.
    for (int i = 0; i < iterations && !m_bBudgetSpent && !m_bStopped; ++i)
    {
        if (useList)
        {
            // Cuts out the token starting at tokenStart; the last one has no separator and runs to
            // the end. For "a;;b" the starts are 0, 2 and 3, giving "a", an empty text and "b".
            int tokenEnd = indexList.FindChar(';', tokenStart);
            if (tokenEnd < 0)
                tokenEnd = indexList.GetLength();
            value.Clear();
            value.AppendChars(indexList.GetString() + tokenStart, tokenEnd - tokenStart);
            tokenStart = tokenEnd + 1;
        }
        else
        {
            // start + i may pass INT_MAX only for starts near it; the text is made in 64 bits.
            value.Format("%lld", static_cast<long long>(start) + i);
        }
        // The extra level is a scope for one pass. Once it is left, PopLocalVariables removes the
        // locals registered deeper than the restored depth, so they don't leak into the next pass.
        ++m_nDepth;
        Containers::CNamedAttributes parameters;
        parameters.SetValue(indexName.GetString(), value.GetString());
        std::unique_ptr<IParsedTemplateInstance> instance(body->InstantiateTemplate(parameters, this));
        // The list holds a plain pointer, so the entry must be popped before the instance is
        // destroyed.
        m_openInstances.push_back(instance.get());
        // A counter rather than a flag, because replays can nest.
        ++m_nReplaying;
        instance->ResumeReplay();
        --m_nReplaying;
        m_openInstances.pop_back();
        instance.reset();
        --m_nDepth;
        PopLocalVariables();
    }
    return true;
}

void CSkinParser::ResetRepeatState()
{
    m_nRepeatCount = 0;
    m_nRepeatStart = 0;
    m_repeatIndexList.Clear();
    m_repeatIndexName.Clear();
    m_bRepeatRecording = false;
}

void CSkinParser::SetBuiltInVariables()
{
    SetDefine("_SYSTEM_TYPE_", "Mac");
    CCharString programFiles;
    char* folder = nullptr;
    if (System::GetProgramFilesFolder(folder))
        programFiles.Attach(folder);
    // The same folder serves all three names. If the lookup fails, they are defined with an empty
    // text.
    SetDefine("_PROGRAM_FILES_PATH_", programFiles.GetString());
    SetDefine("_PROGRAM_FILES_PATH_X86_", programFiles.GetString());
    SetDefine("_PROGRAM_FILES_PATH_X64_", programFiles.GetString());
    CCharString documents;
    // The first buffer now belongs to programFiles, so the pointer is cleared before it is used
    // again.
    folder = nullptr;
    if (System::GetUserDocumentsFolder(folder))
        documents.Attach(folder);
    SetDefine("_USER_DOCUMENTS_PATH_", documents.GetString());
    SetDefine("_PROCESSOR_ARCHITECTURE_", "x64");
}

bool CSkinParser::EnsureScriptEngine()
{
    // The engine is set up on first use. After a failed Init the flag stays false, so the next
    // call tries again.
    if (!m_bScriptEngineReady)
    {
        m_bScriptEngineReady = m_scriptEngine.Init(m_pLog);
        // A script's own includes stay inside the skin's folders too.
        m_scriptEngine.SetIncludeFilter([this](const char* path) {
            // An empty canonical path means that the path could not be resolved, and it is
            // refused. The filter captures this parser, so it must not be called after the parser
            // is gone.
            const CCharString canonical = CanonicalPath(path);
            return !canonical.IsEmpty() && IsInsideAllowedRoots(canonical);
        });
        // Scripts read files (XML documents, images) from the same folders and the data folders.
        m_scriptEngine.SetReadableFolders(GetScriptReadableFolders());
    }
    return m_bScriptEngineReady;
}

void CSkinParser::LoadBuildTimeScript(const IConstNamedAttributes& attributes)
{
    CCharString path;
    path.Attach(GetPathAttribute(attributes, kBuildTimeScriptAttribute, m_rootPath.GetString()));
    if (path.IsEmpty())
        return;
    // Checked before the engine is created, so a refused path, which AcceptIncludedFile logs, does
    // not start one.
    if (!AcceptIncludedFile(path.GetString()))
        return;
    if (EnsureScriptEngine() && m_scriptEngine.AddScriptFile(path.GetString(), m_pLog))
        m_scriptEngine.Build(m_pLog);
}

} // namespace Vantry::AppEngine
