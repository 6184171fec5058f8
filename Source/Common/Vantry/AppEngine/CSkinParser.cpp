/*
 * Parses a skin's XML with a SAX reader and turns its elements into calls of the handlers
 * registered for their tags, expanding definitions, templates and $name$ references on the way.
 * ParseFile and ParseString reset the state, run the document through ParseBuffer and clear up in
 * EndParse. The reader's callbacks enter at OnElementStart and OnElementEnd, which enforce the
 * limits; the two Route methods then record, expand or dispatch the element according to the
 * current mode. Failures gather in m_bSuccess, while m_bStopped ends the reading itself.
 */
#include "Vantry/AppEngine/CSkinParser.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CXMLNamedAttributes.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TArgReturnCommand.h"
#include "Vantry/Core/TReturnCommand.h"
#include "Vantry/CoreUtilities/ThreadClassicLocale.h"
#include "Vantry/System/PathUtilities.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using Containers::INamedAttributes;
using Core::CCharString;
using Core::IMessageLog;

namespace {

constexpr char kRepeatTag[] = "REPEAT";
constexpr char kTemplateTag[] = "TEMPLATE";
// BeginRecording opens its template under this id and EndRecording takes it out by the same id.
constexpr char kRecordedContentId[] = "RecordedContent";
// Entity expansions one document may make before the reader stops it.
constexpr unsigned kEntityExpansionLimit = 2000;

void InitializeXMLPlatformOnce()
{
    static std::once_flag s_once;
    // The lambda lets no exception out, so call_once counts a failed attempt as done and does not
    // try again.
    std::call_once(s_once, [] {
        try
        {
            xercesc::XMLPlatformUtils::Initialize("en_US");
            // Registered only after Initialize has succeeded, so Terminate is not called for a
            // platform that never started.
            std::atexit([] { xercesc::XMLPlatformUtils::Terminate(); });
        }
        catch (...)
        {
            // The reader then fails each parse with an error.
        }
    });
}

// The rest of the open file's bytes; false on a read error.
bool ReadAll(int descriptor, std::string& bytes)
{
    char buffer[16384];
    for (;;)
    {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0)
        {
            // A signal interrupted the call before any data arrived, so the read is simply
            // repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A read may deliver less than the buffer holds; only count bytes are valid. After a later
        // error the bytes gathered so far remain in the string.
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

// The path the descriptor was opened at, as the system resolved it; empty when unknown.
std::string OpenedPath(int descriptor)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX + 1];
    // readlink adds no terminating zero, which is why the string is built from the returned
    // length.
    const ssize_t length = readlink(link, target, PATH_MAX);
    if (length <= 0)
        return std::string();
    return std::string(target, static_cast<size_t>(length));
}

// The reader's UTF-16 text as UTF-8; empty when it cannot be transcoded.
CCharString ToText(const XMLCh* text)
{
    // The transcoding service is null while the XML platform is not initialised.
    if (text == nullptr || xercesc::XMLPlatformUtils::fgTransService == nullptr)
        return CCharString();
    thread_local std::string utf8;
    return XMLTextToUtf8(text, utf8) ? CCharString(utf8.c_str()) : CCharString();
}

// Takes the command over; a tag registered before loses its command.
template <class TMap, class TCommand>
bool SetHandler(TMap& handlers, const char* tag, TCommand* pCommand)
{
    // Owned from the first line, so the command is also deleted when the tag is null and the call
    // fails.
    std::unique_ptr<TCommand> command(pCommand);
    if (tag == nullptr)
        return false;
    // emplace keeps an existing entry, so the old one must go first. A null command may be stored:
    // dispatch then treats the tag as having no handler, but the tag still counts as reserved for
    // definitions.
    handlers.erase(CCharString(tag));
    handlers.emplace(CCharString(tag), std::move(command));
    return true;
}

} // namespace

// pLog must not be null and must outlive the parser, since LogMessage uses it without a test.
CSkinParser::CSkinParser(Core::IMessageLog* pLog)
    : m_pLog(pLog), m_defines(pLog), m_templateParser(kTemplateTag, "TEMPLATE_INNER_CONTENT", pLog),
      m_repeatParser(kRepeatTag, nullptr, pLog)
{
    InitializeXMLPlatformOnce();
    RegisterDirectives();
}

CSkinParser::~CSkinParser()
{
    // Instances go before the templates they count.
    m_pendingInstances.clear();
    m_openInstances.clear();
}

// Puts the handlers back to the built-in directives, undoing replacements of those as well. Root
// name, folders and variables stay as they are.
void CSkinParser::Reset()
{
    m_startHandlers.clear();
    m_endHandlers.clear();
    RegisterDirectives();
}

// An empty name turns off the root checks in RouteElementStart, and with them the loading of the
// build-time script.
void CSkinParser::SetRootElementName(const char* name)
{
    m_rootElementName = name;
}

bool CSkinParser::SetElementStartHandler(const char* tag, IStartCommand* pCommand)
{
    return SetHandler(m_startHandlers, tag, pCommand);
}

bool CSkinParser::SetElementEndHandler(const char* tag, IEndCommand* pCommand)
{
    return SetHandler(m_endHandlers, tag, pCommand);
}

// Call before the parse: ResetParseState keeps the variables, but EndParse clears them, so a
// define lasts for one parse. A null value is stored as empty text.
void CSkinParser::SetDefine(const char* name, const char* value)
{
    if (name != nullptr && name[0] != '\0')
        m_variables.SetValue(name, value != nullptr ? value : "");
}

// Serves as the base for a relative path in ParseFile, which then replaces it with the document's
// own folder. EndParse clears it, so it too holds for one parse.
void CSkinParser::SetRootPath(const char* path)
{
    m_rootPath = path;
}

// Unlike the root path, the allowed folders survive EndParse and apply until they are cleared.
void CSkinParser::AddAllowedIncludeRoot(const char* folder)
{
    if (folder != nullptr && folder[0] != '\0')
        m_allowedRoots.emplace_back(folder);
}

void CSkinParser::ClearAllowedIncludeRoots()
{
    m_allowedRoots.clear();
}

void CSkinParser::AddScriptReadableFolder(const char* folder)
{
    if (folder != nullptr && folder[0] != '\0')
        m_scriptReadableFolders.emplace_back(folder);
}

void CSkinParser::ClearScriptReadableFolders()
{
    m_scriptReadableFolders.clear();
}

// The canonical roots exist only during a parse, because EndParse clears them; at other times the
// result holds just the folders added by hand. Duplicates are not removed.
std::vector<std::string> CSkinParser::GetScriptReadableFolders() const
{
    std::vector<std::string> folders;
    for (const CCharString& root : m_canonicalRoots)
        if (!root.IsEmpty())
            folders.emplace_back(root.GetString());
    folders.insert(folders.end(), m_scriptReadableFolders.begin(), m_scriptReadableFolders.end());
    return folders;
}

int CSkinParser::GetCurrentLineNumber() const
{
    return m_pLocator != nullptr ? static_cast<int>(m_pLocator->getLineNumber()) : 0;
}

// Directives go into the same maps as the callers' handlers. That makes their tags reserved, since
// RouteElementStart refuses to define a name that has a start handler.
void CSkinParser::RegisterDirectives()
{
    using Start = Core::TArgReturnCommand<CSkinParser, bool, const IConstNamedAttributes&>;
    using End = Core::TReturnCommand<CSkinParser, bool>;
    const struct
    {
        const char* tag;
        Start::MemberFunction start;
        End::MemberFunction end;
    } directives[] = {
        {"INCLUDE", &CSkinParser::OnInclude, &CSkinParser::OnIncludeEnd},
        {"INCLUDE_ONCE", &CSkinParser::OnIncludeOnce, &CSkinParser::OnIncludeEnd},
        {"DEFINE", &CSkinParser::OnDefineStart, &CSkinParser::OnDefineEnd},
        {"UNDEFINE", &CSkinParser::OnUndefineStart, &CSkinParser::OnUndefineEnd},
        {kTemplateTag, &CSkinParser::OnTemplateStart, &CSkinParser::OnTemplateEnd},
        {"VARIABLE", &CSkinParser::OnVariable, &CSkinParser::OnVariableEnd},
        {"LOCAL_VARIABLE", &CSkinParser::OnLocalVariable, &CSkinParser::OnVariableEnd},
        {kRepeatTag, &CSkinParser::OnRepeatStart, &CSkinParser::OnRepeatEnd},
    };
    for (const auto& directive : directives)
    {
        SetElementStartHandler(directive.tag, new Start(this, directive.start));
        SetElementEndHandler(directive.tag, new End(this, directive.end));
    }
}

bool CSkinParser::ParseFile(const char* path)
{
    ResetParseState();
    CCharString fullPath(path);
    System::NormalizePath(fullPath);
    // A relative path is resolved against the root set by the caller, so this must come before
    // m_rootPath is overwritten below.
    System::MakeAbsolutePath(fullPath, m_rootPath.GetString());
    // The folder rules compare absolute paths: a path still relative is taken from the working folder.
    if (!System::IsAbsolutePath(fullPath.GetString()))
    {
        if (char* cwd = getcwd(nullptr, 0))
        {
            System::MakeAbsolutePath(fullPath, cwd);
            std::free(cwd);
        }
    }
    m_rootPath.Attach(System::GetFolderPath(fullPath.GetString()));
    // Taken only now that m_rootPath is the document's folder.
    TakeIncludeRoots();
    m_documents.push_back(CanonicalPath(fullPath.GetString()));
    const bool result = ParseOneFile(fullPath.GetString());
    EndParse();
    return result;
}

bool CSkinParser::ParseString(const char* text)
{
    ResetParseState();
    TakeIncludeRoots();
    // A text has no path, so an empty entry stands in the list of documents where ParseFile puts
    // its canonical path.
    m_documents.emplace_back();
    const bool result = ParseOneString(text);
    EndParse();
    return result;
}

// Every call needs a matching EndParse, which restores the thread's locale. The caller's variables
// are left alone, because they are set before the parse starts.
void CSkinParser::ResetParseState()
{
    m_repeatParser.Clear();
    ResetRepeatState();
    m_includeOnce.clear();
    m_bRootSeen = false;
    m_bDefinitionMode = false;
    m_bRemovalMode = false;
    m_bTemplateMode = false;
    m_nDepth = 0;
    m_bSuccess = true;
    m_documents.clear();
    m_nReplaying = 0;
    m_nReplayed = 0;
    m_bBudgetSpent = false;
    m_bRecursionReported = false;
    m_nOpenElements = 0;
    m_bStopped = false;
    m_substitutionBudget.Reset(kSubstitutionBudget);
    SetBuiltInVariables();
    m_savedLocale = CoreUtilities::UseClassicLocaleOnThread();
}

void CSkinParser::EndParse()
{
    // Instances go before the templates they count.
    m_pendingInstances.clear();
    m_openInstances.clear();
    m_defines.Clear();
    m_templateParser.Clear();
    m_repeatParser.Clear();
    ResetRepeatState();
    m_variables.Clear();
    m_localVariables.clear();
    m_includeOnce.clear();
    // A recording left open by a document that ended early would swallow the next parse.
    const IConstNamedAttributes* pUnused = nullptr;
    // EndRecording hands over the recorded template, or null when nothing was being recorded;
    // either can be deleted.
    delete EndRecording(pUnused);
    m_bRootSeen = false;
    m_bDefinitionMode = false;
    m_bRemovalMode = false;
    m_bTemplateMode = false;
    m_rootPath.Clear();
    m_nDepth = 0;
    m_documents.clear();
    m_canonicalRoots.clear();
    if (m_bScriptEngineReady)
    {
        m_scriptEngine.Reset();
        m_bScriptEngineReady = false;
    }
    CoreUtilities::RestoreThreadLocale(m_savedLocale);
    m_savedLocale = static_cast<locale_t>(nullptr);
}

bool CSkinParser::ReadDocument(const char* path, const char* canonical, std::string& bytes, const char*& reason) const
{
    constexpr const char* kUnreadable = ": file cannot be read";
    constexpr const char* kNotRegular = ": not a regular file";
    constexpr const char* kOutside = ": file is outside the skin folder";
    // A non-empty canonical path marks a document that must lie in the allowed folders. Without
    // one the path is opened as given and no folder is checked.
    const bool included = canonical != nullptr && canonical[0] != '\0';
    const char* opened = included ? canonical : path;
    // A FIFO or a device is refused before it is opened, and opening never blocks.
    struct stat status{};
    if (stat(opened, &status) != 0)
    {
        reason = kUnreadable;
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        reason = kNotRegular;
        return false;
    }
    // O_NOFOLLOW refuses only a link in the last part of the path; links further up are caught by
    // comparing the opened path below.
    const int descriptor = open(opened, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (included ? O_NOFOLLOW : 0));
    if (descriptor < 0)
    {
        // ELOOP here means that the canonical path, which should hold no links, now ends in one.
        reason = included && errno == ELOOP ? kOutside : kUnreadable;
        return false;
    }
    bool ok = fstat(descriptor, &status) == 0;
    // Preset for a failing fstat or ReadAll; the more specific cases overwrite it. The reason
    // matters only when false is returned.
    reason = kUnreadable;
    // Checked again on the descriptor, because the file may have been replaced between stat and
    // open.
    if (ok && !S_ISREG(status.st_mode))
    {
        ok = false;
        reason = kNotRegular;
    }
    // A folder swapped for a link after the path was checked would lead elsewhere: what was
    // opened must still lie inside.
    if (ok && included)
    {
        const std::string where = OpenedPath(descriptor);
        if (where.empty() || where != canonical || !IsInsideAllowedRoots(CCharString(where.c_str())))
        {
            ok = false;
            reason = kOutside;
        }
    }
    if (ok)
        ok = ReadAll(descriptor, bytes);
    close(descriptor);
    return ok;
}

bool CSkinParser::ParseOneFile(const char* path, const char* canonical)
{
    // Documents nest: a handler may parse another file while this one is open. The file name and
    // locator are put back at the end, so that later messages and the file variables speak of the
    // outer document again.
    const CCharString savedFile = m_currentFile;
    const xercesc::Locator* pSavedLocator = m_pLocator;
    m_currentFile = path;
    System::NormalizePath(m_currentFile);
    SetFileVariables();
    bool result = false;
    if (!FileExists(m_currentFile.GetString()))
    {
        CCharString message(m_currentFile);
        message.Append(": file does not exist");
        LogMessage(IMessageLog::kError, message.GetString());
    }
    else
    {
        std::string bytes;
        const char* reason = nullptr;
        if (!ReadDocument(m_currentFile.GetString(), canonical, bytes, reason))
        {
            CCharString message(m_currentFile);
            message.Append(reason);
            LogMessage(IMessageLog::kError, message.GetString());
        }
        else
        {
            result = ParseBuffer(bytes.data(), bytes.size(), m_currentFile.GetString());
        }
    }
    // Once false, m_bSuccess stays false for the whole parse, whatever later documents return.
    m_bSuccess = m_bSuccess && result;
    m_currentFile = savedFile;
    m_pLocator = pSavedLocator;
    SetFileVariables();
    return result;
}

bool CSkinParser::ParseOneString(const char* text)
{
    if (text == nullptr)
        return false;
    const xercesc::Locator* pSavedLocator = m_pLocator;
    const bool result = ParseBuffer(text, std::strlen(text), "");
    // The locator belongs to the reader that ParseBuffer has just destroyed, so it must not stay
    // in place.
    m_pLocator = pSavedLocator;
    return result;
}

// Each buffer gets its own reader, so a nested document can be parsed from within a callback of
// the outer one. An exception thrown by a handler also ends here, which lets the callers reach
// EndParse and restore the locale.
bool CSkinParser::ParseBuffer(const char* bytes, size_t length, const char* bufferId)
{
    xercesc::SAX2XMLReader* pSavedReader = m_pReader;
    bool result = false;
    try
    {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        // External DTDs and entities are never opened: the resolver answers empty input, and
        // internal entities may expand only so often.
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(this);
        reader->setErrorHandler(this);
        reader->setEntityResolver(this);
        m_pReader = reader.get();
        // The last argument leaves the bytes with the caller, who must keep them until the parse
        // has ended.
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), length, bufferId, false);
        // Read a piece at a time, so that a stopped parse reads no further (a document nested
        // too deep would otherwise cost the reader time quadratic in its depth).
        xercesc::XMLPScanToken token;
        if (!m_bStopped && reader->parseFirst(source, token))
        {
            // Each call reads a little further and runs the callbacks, so a stop raised in a
            // callback takes effect before the next piece. Outer documents see the same flag and
            // stop too.
            while (!m_bStopped && reader->parseNext(token))
            {
            }
        }
        if (m_bStopped)
            reader->parseReset(token);
        // The reader reports malformed XML through error and fatalError, not by its return value
        // here, so the result comes from the flag that they clear.
        result = m_bSuccess;
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        LogMessage(IMessageLog::kError, "Out of memory");
    }
    catch (...)
    {
        LogMessage(IMessageLog::kError, "Internal error");
    }
    m_pReader = pSavedReader;
    m_bSuccess = m_bSuccess && result;
    return result;
}

void CSkinParser::SetFileVariables()
{
    CCharString file(m_currentFile);
    // Both variables get forward slashes, whichever kind the path was written with.
    System::ReplaceBackslashes(file);
    m_variables.SetValue("_FILE_", file.GetString());
    CCharString folder;
    folder.Attach(System::GetFolderPath(file.GetString()));
    m_variables.SetValue("_DIR_", folder.GetString());
}

void CSkinParser::LogMessage(int type, const char* text)
{
    m_pLog->Log(type, text, 0);
}

void CSkinParser::LogParseException(int type, const char* prefix, const xercesc::SAXParseException& exception)
{
    CCharString file(m_currentFile);
    System::MakeRelativePath(file, m_rootPath.GetString());
    CCharString message(prefix);
    CCharString line;
    line.Format("%d: ", static_cast<int>(exception.getLineNumber()));
    message.Append(line.GetString());
    message.Append(ToText(exception.getMessage()).GetString());
    message.Append(" (");
    message.Append(file.GetString());
    message.Append(")");
    LogMessage(type, message.GetString());
}

void CSkinParser::startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xercesc::Attributes& attributes)
{
    m_currentElementName = ToText(qname);
    CXMLNamedAttributes set;
    const XMLSize_t count = attributes.getLength();
    for (XMLSize_t i = 0; i < count; ++i)
        set.SetXMLValue(attributes.getQName(i), attributes.getValue(i));
    // A copy of its own: a handler that parses another document makes the nested callbacks
    // overwrite m_currentElementName while this name is still in use.
    const CCharString name(m_currentElementName);
    OnElementStart(name.GetString(), set);
}

void CSkinParser::endElement(const XMLCh*, const XMLCh*, const XMLCh* qname)
{
    m_currentElementName = ToText(qname);
    const CCharString name(m_currentElementName);
    OnElementEnd(name.GetString());
}

void CSkinParser::setDocumentLocator(const xercesc::Locator* pLocator)
{
    m_pLocator = pLocator;
}

void CSkinParser::error(const xercesc::SAXParseException& exception)
{
    m_bSuccess = false;
    LogParseException(IMessageLog::kError, "line ", exception);
}

void CSkinParser::fatalError(const xercesc::SAXParseException& exception)
{
    m_bSuccess = false;
    LogParseException(IMessageLog::kError, "Fatal error line ", exception);
}

// A warning is only logged; unlike the two above it does not fail the parse.
void CSkinParser::warning(const xercesc::SAXParseException& exception)
{
    LogParseException(IMessageLog::kWarning, "", exception);
}

xercesc::InputSource* CSkinParser::resolveEntity(const XMLCh*, const XMLCh*)
{
    static const XMLByte kEmpty[] = {0};
    // The reader deletes the returned source itself, but not the static byte behind it.
    return new xercesc::MemBufInputSource(kEmpty, 0, "", false);
}

bool CSkinParser::OnElementStart(const char* name, INamedAttributes& attributes)
{
    if (m_bStopped || !CheckSubstitutionBudget())
        return false;
    // The count runs on through nested documents, as only ResetParseState sets it back to zero.
    // With kMaxElementDepth elements open, the next start stops the parse.
    if (m_nOpenElements >= kMaxElementDepth)
    {
        CCharString reason;
        reason.Format("elements nested more than %d levels deep", kMaxElementDepth);
        StopParse(reason.GetString());
        return false;
    }
    ++m_nOpenElements;
    // The result is not used: the element that exceeds the budget is still routed, and the spent
    // budget takes effect in InstantiateTemplate.
    if (m_nReplaying > 0)
        ChargeReplay();
    return RouteElementStart(name, attributes, 0);
}

bool CSkinParser::OnElementEnd(const char* name)
{
    if (m_bStopped)
        return false;
    if (m_nOpenElements > 0)
        --m_nOpenElements;
    return RouteElementEnd(name, 0);
}

void CSkinParser::StopParse(const char* reason)
{
    // Only the first reason is logged; the flag then stays set until the next ResetParseState.
    if (m_bStopped)
        return;
    m_bStopped = true;
    m_bSuccess = false;
    CCharString message;
    message.Format("Line %d: ", GetCurrentLineNumber());
    message.Append(reason);
    LogMessage(IMessageLog::kError, message.GetString());
}

// Must follow each substitution, so that an overrun stops the parse before the attributes are
// used. A false result means that the parse has been stopped.
bool CSkinParser::CheckSubstitutionBudget()
{
    if (!m_substitutionBudget.IsSpent())
        return true;
    CCharString reason;
    reason.Format("$name$ substitution made more than %lld bytes", kSubstitutionBudget);
    StopParse(reason.GetString());
    return false;
}

// The modes are tested in a fixed order, and a recording takes the attributes with their $name$
// references untouched. The chain argument counts the definitions followed so far for this one
// element.
bool CSkinParser::RouteElementStart(const char* name, INamedAttributes& attributes, int chain)
{
    bool result = true;
    if (m_bRepeatRecording)
    {
        m_repeatParser.RecordElementStart(name, attributes);
    }
    else if (m_bDefinitionMode)
    {
        ++m_nDepth;
        if (m_startHandlers.find(name) != m_startHandlers.end())
        {
            CCharString message(name);
            message.Append(": you cannot redefine reserved elements. Please choose another name for your definition");
            LogMessage(IMessageLog::kError, message.GetString());
            result = false;
        }
        else
        {
            // References inside a definition are resolved with the variables as they are now, not
            // as they are when the definition is used.
            ReplaceDelimitedNamesInAttributes(m_variables, attributes, kReferenceDelimiter, &m_substitutionBudget);
            if (!CheckSubstitutionBudget())
                return false;
            m_defines.Define(name, attributes);
        }
    }
    else if (m_bTemplateMode)
    {
        m_templateParser.RecordElementStart(name, attributes);
    }
    else if (m_bRemovalMode)
    {
        ++m_nDepth;
        m_defines.Undefine(name);
    }
    else
    {
        if (!m_rootElementName.IsEmpty())
        {
            if (!m_bRootSeen)
            {
                m_bRootSeen = true;
                if (m_rootElementName != name)
                {
                    CCharString message("Invalid file: root element must be '");
                    message.Append(m_rootElementName.GetString());
                    message.Append("'");
                    LogMessage(IMessageLog::kError, message.GetString());
                    m_bSuccess = false;
                    return false;
                }
                // Reached once per parse, with the root element's attributes as written, before
                // any substitution.
                LoadBuildTimeScript(attributes);
            }
            else if (m_rootElementName == name)
            {
                CCharString message("Invalid file: '");
                message.Append(m_rootElementName.GetString());
                message.Append("' is reserved for root element");
                LogMessage(IMessageLog::kError, message.GetString());
                m_bSuccess = false;
                return false;
            }
        }
        if (const char* baseType = m_defines.ApplyDefinition(name, attributes))
        {
            // If A is defined over B and B over the plain tag C, A is routed with chain 0, B with
            // 1 and C with 2. A circular definition would recurse without end but for this limit.
            if (chain >= kMaxDefinitionChain)
            {
                CCharString message(name);
                message.Append(": definition chain too deep or circular");
                LogMessage(IMessageLog::kError, message.GetString());
                result = false;
            }
            else
            {
                // A copy, so that the name stays valid whatever the nested routing does to the
                // definitions.
                const CCharString base(baseType);
                const bool routed = RouteElementStart(base.GetString(), attributes, chain + 1);
                m_bSuccess = m_bSuccess && routed;
            }
        }
        else
        {
            // Done only at the end of the definition chain, when the attributes of all its steps
            // have been merged.
            ReplaceDelimitedNamesInAttributes(m_variables, attributes, kReferenceDelimiter, &m_substitutionBudget);
            if (!CheckSubstitutionBudget())
                return false;
            if (m_templateParser.GetTemplates().FindTemplate(name) != nullptr)
            {
                result = InstantiateTemplate(name, attributes);
            }
            else if (m_pRecorder != nullptr)
            {
                // Templates were tested first, so their expanded content is recorded, not the
                // call. The depth lets RouteElementEnd tell ends of recorded elements from the end
                // of the element that began the recording.
                ++m_nRecordingDepth;
                m_pRecorder->RecordElementStart(name, attributes);
            }
            else
            {
                ++m_nDepth;
                bool handled = false;
                result = DispatchElementStart(name, attributes, handled);
            }
        }
    }
    m_bSuccess = m_bSuccess && result;
    return result;
}

bool CSkinParser::RouteElementEnd(const char* name, int chain)
{
    // An end closes a recorded definition when only its root is open, or when it is the own
    // tag with no nested own tag open.
    const auto closesRecording = [name](const CTemplateParser& recorder, const char* tag) {
        return recorder.GetOpenNodesCount() == 1 ||
               (std::strcmp(name, tag) == 0 && recorder.GetNestedOwnTagCount() <= 0);
    };
    bool result = true;
    // For REPEAT, REPEAT, /REPEAT, /REPEAT the first end is recorded, because a nested own tag is
    // open; the second closes the recording and goes on to its end handler.
    if (m_bRepeatRecording && !closesRecording(m_repeatParser, kRepeatTag))
    {
        m_repeatParser.RecordElementEnd(name);
    }
    else if (m_bTemplateMode && !closesRecording(m_templateParser, kTemplateTag))
    {
        m_templateParser.RecordElementEnd(name);
    }
    else if (const char* baseType = (!m_bDefinitionMode && !m_bRemovalMode) ? m_defines.GetBaseType(name) : nullptr)
    {
        // Followed as far as the start was: an element refused there is refused here too.
        if (chain >= kMaxDefinitionChain)
        {
            result = false;
        }
        else
        {
            const CCharString base(baseType);
            const bool routed = RouteElementEnd(base.GetString(), chain + 1);
            m_bSuccess = m_bSuccess && routed;
        }
    }
    else if (!m_bDefinitionMode && !m_bRemovalMode && m_templateParser.GetTemplates().FindTemplate(name) != nullptr)
    {
        // Called for a refused instance too, since InstantiateTemplate leaves an entry for each
        // start.
        CompleteTemplate();
    }
    else if (m_pRecorder != nullptr && m_nRecordingDepth > 0)
    {
        --m_nRecordingDepth;
        m_pRecorder->RecordElementEnd(name);
    }
    else
    {
        // Inside DEFINE or UNDEFINE only the directive's own end is dispatched; the ends of the
        // elements listed in it merely lower the depth.
        const bool inside = (m_bDefinitionMode && std::strcmp(name, "DEFINE") != 0) ||
                            (m_bRemovalMode && std::strcmp(name, "UNDEFINE") != 0);
        if (!inside)
        {
            bool handled = false;
            result = DispatchElementEnd(name, handled);
        }
        --m_nDepth;
        PopLocalVariables();
    }
    m_bSuccess = m_bSuccess && result;
    return result;
}

bool CSkinParser::DispatchElementStart(const char* name, const IConstNamedAttributes& attributes, bool& handled)
{
    const auto it = m_startHandlers.find(name);
    if (it == m_startHandlers.end() || it->second == nullptr)
    {
        handled = false;
        CCharString message("Skipping '");
        message.Append(name);
        message.Append("': unknown tag");
        LogMessage(IMessageLog::kInfo, message.GetString());
        // An unknown tag is no failure: its children are still read and handled. Its end passes
        // without another message.
        return true;
    }
    handled = true;
    return it->second->Execute(attributes);
}

bool CSkinParser::DispatchElementEnd(const char* name, bool& handled)
{
    const auto it = m_endHandlers.find(name);
    if (it == m_endHandlers.end() || it->second == nullptr)
    {
        handled = false;
        return true;
    }
    handled = true;
    return it->second->Execute();
}

// Replays the template up to the point where the instance pauses, if it does. The caller's content
// then follows as ordinary elements, and CompleteTemplate replays the rest at the closing tag.
bool CSkinParser::InstantiateTemplate(const char* name, INamedAttributes& attributes)
{
    IParsedTemplate* pTemplate = m_templateParser.GetTemplates().FindTemplate(name);
    if (pTemplate->GetInstancesCount() > kMaxLiveInstances)
    {
        // Reported once per parse: a template branching at every level meets the limit at
        // each leaf.
        if (!m_bRecursionReported)
        {
            m_bRecursionReported = true;
            CCharString message("Recursion detected: '");
            message.Append(name);
            message.Append(" has been recursively instantiated more than 128 times.");
            LogMessage(IMessageLog::kWarning, message.GetString());
        }
        // A null entry keeps m_pendingInstances in step: each closing template tag takes exactly
        // one entry, and without this one it would complete an outer template's instance.
        m_pendingInstances.push_back(nullptr);
        return false;
    }
    if (m_bBudgetSpent || m_bStopped)
    {
        m_pendingInstances.push_back(nullptr);
        return false;
    }
    ++m_nDepth;
    std::unique_ptr<IParsedTemplateInstance> instance(pTemplate->InstantiateTemplate(attributes, this));
    // These are plain pointers; the instance itself is owned by the local and later by
    // m_pendingInstances. The two entries are pushed and removed as a pair.
    m_openInstances.push_back(nullptr);
    m_openInstances.push_back(instance.get());
    // A counter and not a flag, because templates replay inside one another. It drops again before
    // the caller's content, which is charged only if an outer replay is running.
    ++m_nReplaying;
    const bool finished = instance->ResumeReplay();
    --m_nReplaying;
    if (finished)
    {
        m_openInstances.pop_back();
        m_openInstances.pop_back();
        // Leaves a null to be pushed below, so that the closing tag finds nothing more to replay.
        instance.reset();
    }
    --m_nDepth;
    PopLocalVariables();
    m_pendingInstances.push_back(std::move(instance));
    return true;
}

void CSkinParser::CompleteTemplate()
{
    if (m_pendingInstances.empty())
        return;
    // The last entry belongs to the closing element, as templates nest. It is taken off before the
    // replay resumes, since the rest may open templates that use the same stack.
    std::unique_ptr<IParsedTemplateInstance> instance = std::move(m_pendingInstances.back());
    m_pendingInstances.pop_back();
    if (instance == nullptr)
        return;
    ++m_nReplaying;
    instance->ResumeReplay();
    --m_nReplaying;
    instance.reset();
    for (int i = 0; i < 2 && !m_openInstances.empty(); ++i)
        m_openInstances.pop_back();
}

void CSkinParser::BeginRecording(const IConstNamedAttributes* pAttributes)
{
    // One recording at a time: a second call changes nothing and the first goes on.
    if (m_pRecorder != nullptr)
        return;
    m_pRecorder = std::make_unique<CTemplateParser>(nullptr, nullptr, nullptr);
    Containers::CNamedAttributes id;
    id.SetValue("id", kRecordedContentId);
    m_pRecorder->BeginTemplate(id);
    // Only the pointer is kept, so the attributes must live until EndRecording hands it back.
    m_pRecordedAttributes = pAttributes;
    m_nRecordingDepth = 0;
}

// Ends the recording and gives the caller ownership of the template. Without an open recording
// both the result and pAttributes are null.
IParsedTemplate* CSkinParser::EndRecording(const IConstNamedAttributes*& pAttributes)
{
    pAttributes = nullptr;
    if (m_pRecorder == nullptr)
        return nullptr;
    m_pRecorder->EndTemplate();
    // Taken out of the recorder's templates before the recorder itself is destroyed on the next
    // line.
    IParsedTemplate* pTemplate = m_pRecorder->GetTemplates().RemoveTemplate(kRecordedContentId);
    m_pRecorder.reset();
    pAttributes = std::exchange(m_pRecordedAttributes, nullptr);
    m_nRecordingDepth = 0;
    return pTemplate;
}

bool CSkinParser::ChargeReplay()
{
    if (m_bBudgetSpent)
        return false;
    // With a budget of 3, three replayed elements pass and the fourth marks the budget as spent.
    // From then on InstantiateTemplate refuses new instances, and the early return above keeps the
    // message from being logged again.
    if (++m_nReplayed <= m_nReplayBudget)
        return true;
    m_bBudgetSpent = true;
    m_bSuccess = false;
    CCharString message;
    message.Format("More than %lld elements replayed by REPEAT and templates: no further expansion", m_nReplayBudget);
    LogMessage(IMessageLog::kError, message.GetString());
    return false;
}

} // namespace Vantry::AppEngine
