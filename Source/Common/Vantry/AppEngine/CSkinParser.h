#pragma once

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CDefineParser.h"
#include "Vantry/AppEngine/CTemplateParser.h"
#include "Vantry/AppEngine/IParserElementHandler.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TIArgReturnCommand.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Serialization/ISerializable.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <deque>
#include <locale.h>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class SAX2XMLReader;
XERCES_CPP_NAMESPACE_END

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

class IParsedTemplate;
class IParsedTemplateInstance;

// Reads ORBIX documents through a SAX2 reader: resolves the directives (INCLUDE,
// INCLUDE_ONCE, DEFINE, UNDEFINE, TEMPLATE, VARIABLE, LOCAL_VARIABLE, REPEAT), substitutes
// $name$ references with the variables, expands definitions and template instances, and hands
// every other element to the start and end handlers registered by tag. Problems go to the
// message log; nothing is thrown. Numbers are read in the "C" locale, put in effect for the
// parsing thread alone during a parse. Used by one thread at a time.
//
// Untrusted documents are read safely: external entities and DTDs are never opened, entity
// expansion is limited, included files must lie inside the skin's folder tree (or an allowed
// root), include nesting, definition chains, REPEAT counts and the elements replayed by
// REPEAT and templates are bounded. Elements may nest at most kMaxElementDepth deep, counting
// those that includes, REPEAT and templates bring in; the bytes that $name$ substitution makes
// in one parse and the length of one variable are bounded too. Passing one of these three
// bounds stops the reading at once: the parse fails with one error naming the line, and the
// element that passed it is neither recorded nor dispatched.
class CSkinParser : public xercesc::DefaultHandler, public IParserElementHandler
{
public:
    using IStartCommand = Core::TIArgReturnCommand<bool, const Containers::IConstNamedAttributes&>;
    using IEndCommand = Core::TIReturnCommand<bool>;

    static constexpr int kMaxIncludeDepth = 32;
    static constexpr int kMaxDefinitionChain = 32;
    static constexpr int kMaxRepeatCount = 100000;
    static constexpr long long kReplayBudget = 10000000;
    static constexpr int kMaxLiveInstances = 127;
    static constexpr int kMaxElementDepth = 1000;
    static constexpr long long kSubstitutionBudget = 16LL * 1024 * 1024;
    static constexpr int kMaxVariableLength = 1024 * 1024;

    // The chosen parts of a parser's state in a stored form, written from the parser of a
    // containing document and read into the parser of a nested skin or a collection item
    // before it reads. Stored in this order, each part only when its bit is set:
    // "rootFilePath" and "currentFile" (kPaths), "defines" (kDefines), "templates"
    // (kTemplates), "variables" (kVariables).
    class CPublicState : public virtual Serialization::ISerializable
    {
    public:
        static constexpr int kPaths = 1;
        static constexpr int kVariables = 2;
        static constexpr int kTemplates = 4;
        static constexpr int kDefines = 8;
        static constexpr int kAll = 15;

        // The parser (not owned) must outlive the state.
        CPublicState(CSkinParser* pParser, int mask);
        // Every part is written; true when every write succeeded.
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        ~CPublicState() override = default;
        // Every part is read into the parser; a missing part fails unless the stream is
        // incremental. A path not found leaves the parser's path unchanged.
        bool DeSerialize(Serialization::IReadDataStream& stream) override;

    private:
        CSkinParser* m_pParser;
        int m_nMask;
    };

    // The log (not owned) must outlive the parser and must not be null.
    explicit CSkinParser(Core::IMessageLog* pLog);
    CSkinParser(const CSkinParser&) = delete;
    CSkinParser& operator=(const CSkinParser&) = delete;
    ~CSkinParser() override;

    // A new state over the parser (not owned) with the parts of the mask; the caller deletes it.
    static CPublicState* CreatePublicState(CSkinParser* pParser, int mask);

    // Deletes every handler and registers the directives again; variables, the root element
    // name, the root path, the allowed roots and the file-existence cache stay.
    void Reset();
    // An empty name accepts any root element.
    void SetRootElementName(const char* name);
    // Take the command over; a null tag deletes it and answers false. A tag registered
    // before loses its command.
    bool SetElementStartHandler(const char* tag, IStartCommand* pCommand);
    bool SetElementEndHandler(const char* tag, IEndCommand* pCommand);
    // Sets a variable; variables are cleared at the end of every parse.
    void SetDefine(const char* name, const char* value);
    // The defines set so far, by name.
    const Containers::CNamedAttributes& GetDefines() const { return m_variables; }
    void SetRootPath(const char* path);
    const char* GetRootPath() const { return m_rootPath.GetString(); }
    // The number of elements REPEAT and template instances may replay in one parse; once it is
    // spent the parse fails and nothing more is expanded.
    void SetReplayBudget(long long budget) { m_nReplayBudget = budget; }
    long long GetReplayBudget() const { return m_nReplayBudget; }
    // Further folders whose files INCLUDE may read, besides the skin's own tree (for example
    // the plug-in's data folders). They stay across parses.
    void AddAllowedIncludeRoot(const char* folder);
    void ClearAllowedIncludeRoots();
    // Further folders whose files the document's scripts may read besides those INCLUDE reads
    // (for example the plug-in's data folders). They stay across parses.
    void AddScriptReadableFolder(const char* folder);
    void ClearScriptReadableFolders();
    // The folders whose files sandboxed scripts of the document being parsed may read: its own
    // tree, the allowed include roots and the folders above.
    std::vector<std::string> GetScriptReadableFolders() const;

    bool ParseFile(const char* path);
    bool ParseString(const char* text);

    const char* GetCurrentElementName() const { return m_currentElementName.GetString(); }
    const char* GetCurrentFilePath() const { return m_currentFile.GetString(); }
    int GetCurrentLineNumber() const;

    // The text with the parameters of the open template instances, then the variables,
    // substituted: a new text the caller frees with delete[].
    void SubstituteText(const char* text, char*& result) const;
    // A number or a formula; a missing or empty attribute leaves the value unchanged.
    bool ReadFormulaAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, double& value);
    // An integer or a formula truncated to int (a missing attribute gives 0); a formula whose
    // value is not finite or beyond the int range is invalid.
    bool ReadIntFormulaAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, int& value);
    // Removes the local variables whose enclosing element has ended.
    void PopLocalVariables();

    // Records the subtree of the current element, from its start handler on, as the template
    // "RecordedContent": its elements are recorded with their definitions applied and values
    // substituted, directives included, instead of being dispatched. The set (not owned) must
    // live until EndRecording. Does nothing while a recording is open. A recording still open
    // when a parse ends (a broken document) is dropped.
    void BeginRecording(const Containers::IConstNamedAttributes* pAttributes);
    // Called by the end handler of the recording element: the recorded template (the caller
    // deletes it) and, in pAttributes, the set given to BeginRecording; null and null when no
    // recording is open.
    IParsedTemplate* EndRecording(const Containers::IConstNamedAttributes*& pAttributes);

    // Path readers: a new text (freed with delete[]) resolved against the root path, or null.
    char* ReadFileAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, const char* suffix,
                            const char* inserted);
    char* ReadFileAttributeWithFallback(const Containers::IConstNamedAttributes& attributes,
                                        const std::vector<const char*>& parts);
    char* ReadFileAttributeWithSuffixFallback(const Containers::IConstNamedAttributes& attributes,
                                              const std::vector<const char*>& parts,
                                              const std::vector<const char*>& suffixParts);
    // A file (not a folder) exists; answered once per path and parser.
    bool FileExists(const char* path);
    // The rule of the files a document brings in (includes, build-time scripts, model
    // scripts): inside the skin's folder tree or an allowed root, links resolved, and a
    // regular file when it exists (a missing file is left to the reader to report). False,
    // with the refusal logged as an error, for any other path. Meant for use during a parse,
    // while the folders of the parse are known.
    bool AcceptIncludedFile(const char* path);

    bool OnElementStart(const char* name, Containers::INamedAttributes& attributes) override;
    bool OnElementEnd(const char* name) override;
    // The parse's budget: template parameters substituted in replays count against it too.
    CSubstitutionBudget* GetSubstitutionBudget() override { return &m_substitutionBudget; }

    // SAX callbacks.
    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void setDocumentLocator(const xercesc::Locator* pLocator) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void warning(const xercesc::SAXParseException& exception) override;
    // Every external entity reads as empty input.
    xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

protected:
    virtual bool DispatchElementStart(const char* name, const Containers::IConstNamedAttributes& attributes,
                                      bool& handled);
    virtual bool DispatchElementEnd(const char* name, bool& handled);

private:
    using StartMap = std::unordered_map<Core::CCharString, std::unique_ptr<IStartCommand>,
                                        CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;
    using EndMap = std::unordered_map<Core::CCharString, std::unique_ptr<IEndCommand>, CoreUtilities::CCharStringHash,
                                      CoreUtilities::CCharStringEquals>;
    using ExistsMap = std::unordered_map<Core::CCharString, bool, CoreUtilities::CCharStringHash,
                                         CoreUtilities::CCharStringEquals>;

    // References to variables and parameters are written between two of these.
    static constexpr char kReferenceDelimiter = '$';
    static constexpr char kBuildTimeScriptAttribute[] = "build_time_script_include";

    struct SLocalVariable
    {
        int depth;
        Core::CCharString name;
    };

    void RegisterDirectives();
    void ResetParseState();
    void EndParse();
    // With a canonical path (an include), that path is what is opened, and what was opened
    // must be a regular file inside the allowed folders.
    bool ParseOneFile(const char* path, const char* canonical = nullptr);
    // The document's bytes, opened without blocking and only when it is a regular file;
    // false with the reason (appended to the path in the error) otherwise.
    bool ReadDocument(const char* path, const char* canonical, std::string& bytes, const char*& reason) const;
    bool ParseOneString(const char* text);
    // Reads one document from the bytes with a new reader; the including document's reader
    // is kept.
    bool ParseBuffer(const char* bytes, size_t length, const char* bufferId);
    // Canonical roots of the parse, taken when the outermost parse starts.
    void TakeIncludeRoots();
    bool EnsureScriptEngine();
    void SetFileVariables();
    void LogMessage(int type, const char* text);
    void LogParseException(int type, const char* prefix, const xercesc::SAXParseException& exception);

    bool RouteElementStart(const char* name, Containers::INamedAttributes& attributes, int chain);
    bool RouteElementEnd(const char* name, int chain);
    bool InstantiateTemplate(const char* name, Containers::INamedAttributes& attributes);
    void CompleteTemplate();
    // Counts one replayed element; false once the parse's budget is spent.
    bool ChargeReplay();
    // Stops reading the parse's documents: the parse fails with the reason logged once as an
    // error of the current line, and no further element is routed.
    void StopParse(const char* reason);
    // Stops the parse when the substitution budget is spent; true while it is not.
    bool CheckSubstitutionBudget();

    // Directives.
    bool OnInclude(const Containers::IConstNamedAttributes& attributes);
    bool OnIncludeOnce(const Containers::IConstNamedAttributes& attributes);
    bool OnIncludeEnd();
    bool IncludeFile(const char* path, bool ignoreMissing);
    bool OnDefineStart(const Containers::IConstNamedAttributes& attributes);
    bool OnDefineEnd();
    bool OnUndefineStart(const Containers::IConstNamedAttributes& attributes);
    bool OnUndefineEnd();
    bool OnTemplateStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTemplateEnd();
    bool OnVariable(const Containers::IConstNamedAttributes& attributes);
    bool OnLocalVariable(const Containers::IConstNamedAttributes& attributes);
    bool OnVariableEnd();
    bool OnRepeatStart(const Containers::IConstNamedAttributes& attributes);
    bool OnRepeatEnd();
    void ResetRepeatState();

    void SetBuiltInVariables();
    void LoadBuildTimeScript(const Containers::IConstNamedAttributes& attributes);
    // The canonical form of the path (symbolic links and ".." resolved, also below a missing
    // tail), or empty when it has none.
    static Core::CCharString CanonicalPath(const char* path);
    bool IsInsideAllowedRoots(const Core::CCharString& canonical) const;
    void InvalidFormula(const char* text);

    // Declaration order follows the parser's data model.
    ExistsMap m_fileExists;
    StartMap m_startHandlers;
    EndMap m_endHandlers;
    Core::IMessageLog* m_pLog;
    bool m_bSuccess = true;
    Core::CCharString m_currentElementName;
    bool m_bRootSeen = false;
    CDefineParser m_defines;
    CTemplateParser m_templateParser;
    CTemplateParser m_repeatParser;
    int m_nRepeatCount = 0;
    int m_nRepeatStart = 0;
    Core::CCharString m_repeatIndexList;
    Core::CCharString m_repeatIndexName;
    bool m_bRepeatRecording = false;
    std::unique_ptr<CTemplateParser> m_pRecorder;
    const Containers::IConstNamedAttributes* m_pRecordedAttributes = nullptr;
    int m_nRecordingDepth = 0;
    bool m_bDefinitionMode = false;
    bool m_bRemovalMode = false;
    bool m_bTemplateMode = false;
    xercesc::SAX2XMLReader* m_pReader = nullptr;
    const xercesc::Locator* m_pLocator = nullptr;
    Containers::CNamedAttributes m_variables;
    Core::CCharString m_rootElementName;
    Core::CCharString m_currentFile;
    Core::CCharString m_rootPath;
    locale_t m_savedLocale = static_cast<locale_t>(nullptr);
    std::set<Core::CCharString> m_includeOnce;
    std::deque<std::unique_ptr<IParsedTemplateInstance>> m_pendingInstances;
    std::vector<IParsedTemplateInstance*> m_openInstances;
    std::vector<SLocalVariable> m_localVariables;
    int m_nDepth = 0;
    // Build-time scripts come with skins of any origin: no commands, no file access outside the skin.
    AngelScriptEngine::CASEngine m_scriptEngine{AngelScriptEngine::CASEngine::EProfile::kSandboxed};

    // Bounds of one parse.
    std::vector<Core::CCharString> m_allowedRoots;
    std::vector<Core::CCharString> m_canonicalRoots;
    std::vector<std::string> m_scriptReadableFolders;
    std::vector<Core::CCharString> m_documents;
    int m_nReplaying = 0;
    long long m_nReplayed = 0;
    long long m_nReplayBudget = kReplayBudget;
    bool m_bBudgetSpent = false;
    bool m_bRecursionReported = false;
    bool m_bScriptEngineReady = false;
    int m_nOpenElements = 0;
    bool m_bStopped = false;
    // Mutable: SubstituteText, a const reader, counts what it makes.
    mutable CSubstitutionBudget m_substitutionBudget{kSubstitutionBudget};
};

} // namespace Vantry::AppEngine
