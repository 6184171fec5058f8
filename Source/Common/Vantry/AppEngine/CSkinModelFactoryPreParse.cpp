/*
 * Scans the markup for the ids its elements refer to and gathers them in m_pReferencedIds, which
 * PublishLinkMode, for one, hands to AddParam. RegisterPreParseHandlers binds each tag to a
 * handler that knows which attributes hold ids. Formulas are parsed to find the names they use,
 * and the parsed function can be kept until TakePreParsed hands it out. The body of a collection
 * is recorded between its start and end tags and then replayed once with placeholder item ids. Bad
 * links pass silently here, while bad formulas and unknown action types are logged and fail.
 */
#include "Vantry/AppEngine/CSkinModelFactory.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"

#include <cstring>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

// A tag that refers to other ids needs an entry here, or those ids go unnoted. The handler must
// fit the shape of the attributes: bound to PreParseLink, a multi-link with from "a;b" would be
// noted as one id instead of two. COLLECTION and FOREACH also need end handlers, because their
// work is done when the element closes.
void CSkinModelFactory::RegisterPreParseHandlers()
{
    SetStartHandler("MODEL", &CSkinModelFactory::OnModelPreParse);
    for (const char* pName : {"PARAM_LINK", "PARAM_TO_STRING_LINK"})
        SetStartHandler(pName, &CSkinModelFactory::PreParseLink);
    SetStartHandler("PARAM_MULTI_LINK", &CSkinModelFactory::PreParseMultiLink);
    SetStartHandler("PARAM_CONNECTION", &CSkinModelFactory::PreParseConnection);
    for (const char* pName : {"CURVE_LINK", "SURFACE_LINK"})
        SetStartHandler(pName, &CSkinModelFactory::PreParseLink);
    SetStartHandler("CURVE_MULTI_LINK", &CSkinModelFactory::PreParseMultiLink);
    SetStartHandler("STRING_LINK", &CSkinModelFactory::PreParseLink);
    SetStartHandler("STRING_MULTI_LINK", &CSkinModelFactory::PreParseMultiLink);
    for (const char* pName : {"PARAM_ANIMATED_LINK", "PROPERTY_LINK"})
        SetStartHandler(pName, &CSkinModelFactory::PreParseLink);
    for (const char* pName : {"PARAM", "CURVE", "SURFACE", "STRING"})
        SetStartHandler(pName, &CSkinModelFactory::PreParseStoredValue);
    SetStartHandler("FUNCTION_INVOKE_ACTION", &CSkinModelFactory::PreParseFunctionInvokeAction);
    SetStartHandler("ACTION", &CSkinModelFactory::OnActionPreParse);
    SetStartHandler("ACTION_TRIGGER", &CSkinModelFactory::PreParseActionTrigger);
    SetStartHandler("PROPERTY", &CSkinModelFactory::PreParseStoredValue);
    SetStartHandler("CONST_PROPERTY_SELECTOR", &CSkinModelFactory::PreParseIdLists);
    SetStartHandler("PARAM_ANIMATOR", &CSkinModelFactory::PreParseParamSource);
    SetStartHandler("CURVE_FROM_PARAM_OVER_TIME", &CSkinModelFactory::PreParseParamSource);
    SetStartHandler("CURVE_VALUE_PARAM", &CSkinModelFactory::PreParseCurveValueParam);
    SetStartHandler("SURFACE_FROM_CURVE_OVER_TIME", &CSkinModelFactory::PreParseCurveSource);
    SetStartHandler("SURFACE_VALUE_PARAM", &CSkinModelFactory::PreParseSurfaceValueParam);
    SetStartHandler("FORMULA_PARAM", &CSkinModelFactory::PreParseFormulaParam);
    SetStartHandler("FORMULA_CURVE", &CSkinModelFactory::PreParseFormulaCurve);
    SetStartHandler("FORMULA_SURFACE", &CSkinModelFactory::PreParseFormulaSurface);
    for (const char* pName : {"PERSISTENT_PARAMS", "PERSISTENT_OBJECTS", "EXPOSED_OBJECTS", "REQUIRED_OBJECTS"})
        SetStartHandler(pName, &CSkinModelFactory::PreParseIdLists);
    SetStartHandler("COLLECTION", &CSkinModelFactory::PreParseCollectionStart);
    SetEndHandler("COLLECTION", &CSkinModelFactory::PreParseCollectionEnd);
    SetStartHandler("FOREACH", &CSkinModelFactory::PreParseForEachStart);
    SetEndHandler("FOREACH", &CSkinModelFactory::PreParseForEachEnd);
    SetStartHandler("GROUP", &CSkinModelFactory::PreParseGroup);
    SetStartHandler("SCRIPT", &CSkinModelFactory::NoteRequiredIds);
}

// An element's own id counts as referenced when it is persistent or exposed, even if no other
// element names it. Handlers call this in addition to noting the ids the element points to.
void CSkinModelFactory::MarkId(const IConstNamedAttributes& attributes)
{
    if (IsAttributeTrue(attributes, "persistent") || IsAttributeTrue(attributes, "exposed"))
        NoteReferencedIdAttribute(attributes, "id");
}

bool CSkinModelFactory::OnModelPreParse(const IConstNamedAttributes& attributes)
{
    if (const char* pId = attributes.GetValue("id"))
        m_pModel->SetName(pId);
    return true;
}

// Unreadable ends add nothing and still return true. StartOneWayLink reads the same ends when the
// link is built and reports the failure there.
bool CSkinModelFactory::PreParseLink(const IConstNamedAttributes& attributes)
{
    Core::CCharString from;
    Core::CCharString to;
    if (ReadLinkEnds(attributes, from, to))
    {
        m_pReferencedIds->AddId(from.GetString());
        m_pReferencedIds->AddId(to.GetString());
    }
    return true;
}

// Each end may be a list here, so it goes through AddIdList, where PreParseLink adds the whole end
// as one id.
bool CSkinModelFactory::PreParseMultiLink(const IConstNamedAttributes& attributes)
{
    Core::CCharString from;
    Core::CCharString to;
    if (ReadLinkEnds(attributes, from, to))
    {
        AddIdList(from.GetString());
        AddIdList(to.GetString());
    }
    return true;
}

bool CSkinModelFactory::PreParseConnection(const IConstNamedAttributes& attributes)
{
    Core::CCharString id1;
    Core::CCharString id2;
    if (ReadConnectionEnds(attributes, id1, id2))
    {
        m_pReferencedIds->AddId(id1.GetString());
        m_pReferencedIds->AddId(id2.GetString());
    }
    return true;
}

// These elements point to no other id in the attributes read here, so only their own id can
// matter.
bool CSkinModelFactory::PreParseStoredValue(const IConstNamedAttributes& attributes)
{
    MarkId(attributes);
    return true;
}

bool CSkinModelFactory::PreParseFunctionInvokeAction(const IConstNamedAttributes& attributes)
{
    // OpenUrl is the one function whose argument is examined for an id; other functions add
    // nothing.
    if (!AttributeEquals(attributes, "function", "OpenUrl"))
        return true;
    const char* pUrl = attributes.GetValue("arg_url");
    if (!pUrl)
        return true;
    const size_t length = std::strlen(pUrl);
    // An argument in single quotes is literal text, anything else is an id: 'abc' is skipped and
    // abc is noted. The length test keeps a lone quote character from counting as both the opening
    // and the closing one.
    const bool quoted = length >= 2 && pUrl[0] == '\'' && pUrl[length - 1] == '\'';
    if (!quoted)
        m_pReferencedIds->AddId(pUrl);
    return true;
}

// Script actions list their ids in requires, and other types are left to the pre-parse of their
// registered factory. A type without a factory is logged and fails, yet MarkId still runs, so the
// action's own id is noted either way.
bool CSkinModelFactory::OnActionPreParse(const IConstNamedAttributes& attributes)
{
    bool result = true;
    const char* pType = attributes.GetValue("type");
    if (pType && std::strcmp(pType, "Script") == 0)
    {
        AddIdList(attributes.GetValue("requires"));
    }
    else if (CustomActionFactoryEntry* pEntry = FindFactory(pType))
    {
        result = PreParseCustomActionByType(*pEntry, attributes);
    }
    else
    {
        Core::CCharString text(pType ? pType : "");
        text.Append(": unkown action type");
        LogMessage(Core::IMessageLog::kError, text.GetString());
        result = false;
    }
    MarkId(attributes);
    return result;
}

// Both spellings of the event attribute are read as lists, and either may be absent. A bad
// condition formula makes the result false but does not stop the requires list from being noted.
bool CSkinModelFactory::PreParseActionTrigger(const IConstNamedAttributes& attributes)
{
    NoteReferencedIdAttribute(attributes, "action_id");
    AddIdList(attributes.GetValue("event_id"));
    AddIdList(attributes.GetValue("event_ids"));
    bool result = true;
    if (const char* pFormula = attributes.GetValue("condition_formula"))
        result = NoteConstantFormulaIds(pFormula, "ACTION_TRIGGER");
    AddIdList(attributes.GetValue("requires"));
    return result;
}

// Several tags share this handler, so both attribute names are tried whichever tag is being read.
bool CSkinModelFactory::PreParseIdLists(const IConstNamedAttributes& attributes)
{
    AddIdList(attributes.GetValue("object_ids"));
    AddIdList(attributes.GetValue("param_ids"));
    return true;
}

bool CSkinModelFactory::PreParseParamSource(const IConstNamedAttributes& attributes)
{
    NoteReferencedIdAttribute(attributes, "param_id");
    MarkId(attributes);
    return true;
}

bool CSkinModelFactory::PreParseCurveValueParam(const IConstNamedAttributes& attributes)
{
    NoteReferencedIdAttribute(attributes, "curve_id");
    NoteReferencedIdAttribute(attributes, "x_param_id");
    MarkId(attributes);
    return true;
}

bool CSkinModelFactory::PreParseCurveSource(const IConstNamedAttributes& attributes)
{
    NoteReferencedIdAttribute(attributes, "curve_id");
    MarkId(attributes);
    return true;
}

bool CSkinModelFactory::PreParseSurfaceValueParam(const IConstNamedAttributes& attributes)
{
    NoteReferencedIdAttribute(attributes, "surface_id");
    NoteReferencedIdAttribute(attributes, "x_param_id");
    NoteReferencedIdAttribute(attributes, "y_param_id");
    MarkId(attributes);
    return true;
}

// Takes ownership of pFunction at once; null means the formula could not be parsed, and is logged
// under pName. Every constant, function and binary function name the formula uses is noted as a
// referenced id. With pKeep the function is then stored under its formula, otherwise it is
// destroyed on return.
template <class I>
bool CSkinModelFactory::NoteFormulaIds(Math::TIParametrizedFunction<I>* pFunction, const char* pName,
                                       PreParsedFormulas<I>* pKeep, const char* pFormula)
{
    std::unique_ptr<Math::TIParametrizedFunction<I>> function(pFunction);
    if (!function)
    {
        Core::CCharString text(pName ? pName : "");
        text.Append(": cannot create object (invalid formula)");
        LogMessage(Core::IMessageLog::kError, text.GetString());
        return false;
    }
    std::unique_ptr<Containers::IConstValueIterator<const char*>> kinds[] = {
        std::unique_ptr<Containers::IConstValueIterator<const char*>>(function->CreateConstantParameterNamesIterator()),
        std::unique_ptr<Containers::IConstValueIterator<const char*>>(function->CreateFunctionParameterNamesIterator()),
        std::unique_ptr<Containers::IConstValueIterator<const char*>>(
            function->CreateBinaryFunctionParameterNamesIterator())};
    for (auto& names : kinds)
    {
        if (!names)
            continue;
        for (names->Begin(); !names->IsEnd(); names->Next())
            m_pReferencedIds->AddId(names->GetValue());
    }
    // The iterators came from the function, so they are released first; after the move below, the
    // function's lifetime is no longer tied to this scope.
    for (auto& names : kinds)
        names.reset();
    if (pKeep)
        pKeep->emplace(pFormula, std::move(function));
    return true;
}

// Hands out a kept function and forgets it, so the caller owns the result and a stored entry can
// be taken only once. Null means nothing is kept for this formula.
template <class I>
Math::TIParametrizedFunction<I>* CSkinModelFactory::TakePreParsed(PreParsedFormulas<I>& formulas, const char* pFormula)
{
    if (!pFormula || formulas.empty())
        return nullptr;
    const auto found = formulas.find(pFormula);
    if (found == formulas.end())
        return nullptr;
    // Release has to come before erase, which destroys the map's smart pointer and would otherwise
    // delete the function being returned.
    Math::TIParametrizedFunction<I>* pFunction = found->second.release();
    formulas.erase(found);
    return pFunction;
}

// The template's body is in this source file, so other source files can link against it only for
// the types instantiated here. A further formula kind needs its own line.
template Math::TIParametrizedFunction<Math::IConstant>* CSkinModelFactory::TakePreParsed(
    PreParsedFormulas<Math::IConstant>& formulas, const char* pFormula);
template Math::TIParametrizedFunction<Math::IFunction>* CSkinModelFactory::TakePreParsed(
    PreParsedFormulas<Math::IFunction>& formulas, const char* pFormula);
template Math::TIParametrizedFunction<Math::IBinaryFunction>* CSkinModelFactory::TakePreParsed(
    PreParsedFormulas<Math::IBinaryFunction>& formulas, const char* pFormula);

// With keep false the function is parsed only for its names and then dropped.
bool CSkinModelFactory::NoteConstantFormulaIds(const char* pFormula, const char* pName, bool keep)
{
    return NoteFormulaIds(CreateParametrizedConstantFromFormula(pFormula), pName, keep ? &m_PreParsedConstants : nullptr,
                          pFormula);
}

// The curve's argument is fixed as x, and a surface's below as x and y; unlike in ReadLinkMapping,
// no attribute can rename it.
bool CSkinModelFactory::NoteFunctionFormulaIds(const char* pFormula, const char* pName, bool keep)
{
    return NoteFormulaIds(CreateParametrizedFunctionFromFormula(pFormula, "x"), pName,
                          keep ? &m_PreParsedFunctions : nullptr, pFormula);
}

bool CSkinModelFactory::NoteBinaryFunctionFormulaIds(const char* pFormula, const char* pName, bool keep)
{
    return NoteFormulaIds(CreateParametrizedBinaryFunctionFromFormula(pFormula, "x", "y"), pName,
                          keep ? &m_PreParsedBinaryFunctions : nullptr, pFormula);
}

namespace {

// A missing id and an empty one are treated alike.
bool HasId(const IConstNamedAttributes& attributes)
{
    const char* pId = attributes.GetValue("id");
    return pId && *pId;
}

} // namespace

// The member pointer selects the parser for a constant, a curve or a surface. Passing true keeps
// the parsed function for TakePreParsed. An element without an id is passed over, so its formula
// is neither parsed nor checked here.
bool CSkinModelFactory::PreParseFormula(const IConstNamedAttributes& attributes, FormulaNoter note)
{
    bool result = true;
    if (HasId(attributes))
        result = (this->*note)(attributes.GetValue("formula"), attributes.GetValue("id"), true);
    MarkId(attributes);
    return result;
}

bool CSkinModelFactory::PreParseFormulaParam(const IConstNamedAttributes& attributes)
{
    return PreParseFormula(attributes, &CSkinModelFactory::NoteConstantFormulaIds);
}

bool CSkinModelFactory::PreParseFormulaCurve(const IConstNamedAttributes& attributes)
{
    return PreParseFormula(attributes, &CSkinModelFactory::NoteFunctionFormulaIds);
}

bool CSkinModelFactory::PreParseFormulaSurface(const IConstNamedAttributes& attributes)
{
    return PreParseFormula(attributes, &CSkinModelFactory::NoteBinaryFunctionFormulaIds);
}

// Opens a recording that ReplayCollection closes at the end tag. FOREACH uses the same start, and
// the two differ only in the names defined for the replay.
bool CSkinModelFactory::PreParseCollectionStart(const IConstNamedAttributes& attributes)
{
    // The copy lives in the factory until the recording ends; one left by a document that
    // broke off during a recording is replaced.
    m_pRecordedAttributes = std::make_unique<Containers::CNamedAttributes>(attributes);
    // The parser gets a bare pointer to the factory's copy. ReplayCollection compares the pointer
    // that EndRecording gives back with it, so the copy must neither move nor be freed in between.
    m_pParser->BeginRecording(m_pRecordedAttributes.get());
    if (HasId(attributes) && (IsAttributeTrue(attributes, "persistent") || IsAttributeTrue(attributes, "exposed")))
    {
        // A persistent or exposed collection with id "bands" notes "bands.count"; the plain id is
        // not noted here.
        Core::CCharString count(attributes.GetValue("id"));
        count.Append(".count");
        m_pReferencedIds->AddId(count.GetString());
    }
    return true;
}

bool CSkinModelFactory::PreParseForEachStart(const IConstNamedAttributes& attributes)
{
    return PreParseCollectionStart(attributes);
}

// Replays the recorded body once for all items together. With id "bands" and item_name "band",
// band_id is defined as "bands[]"; without item_name the defined name is item_id. Returns true in
// every case, including when there is nothing to replay.
bool CSkinModelFactory::ReplayCollection(bool forEach)
{
    const IConstNamedAttributes* pGiven = nullptr;
    std::unique_ptr<IParsedTemplate> recorded(m_pParser->EndRecording(pGiven));
    // Moving the attributes out empties the member on every path, and the local copy keeps them
    // alive for the lookups below.
    const std::unique_ptr<Containers::CNamedAttributes> attributes(std::move(m_pRecordedAttributes));
    // The body is replayed only if the recording was opened with these very attributes; the test
    // compares addresses, not contents.
    if (!recorded || !attributes || pGiven != attributes.get())
        return true;
    Core::CCharString itemDefine("item_id");
    if (const char* pItemName = attributes->GetValue("item_name"))
    {
        itemDefine = pItemName;
        itemDefine.Append("_id");
    }
    Containers::CNamedAttributes defines;
    Core::CCharString allItems(attributes->GetValue("id"));
    allItems.Append("[]");
    defines.SetValue(itemDefine.GetString(), allItems.GetString());
    if (forEach)
    {
        // FOREACH also defines a name for each source collection: collection_id "a;b" with
        // item_name "band" gives a_band_id as "a[]" and b_band_id as "b[]".
        std::string sources(attributes->GetValue("collection_id") ? attributes->GetValue("collection_id") : "");
        size_t start = 0;
        // For "a;b" the start goes 0, 2, 4 and the loop ends, as 4 exceeds the size 3. The <=
        // allows a last pass after a trailing semicolon, whose empty piece is skipped like any
        // other.
        while (start <= sources.size())
        {
            size_t end = sources.find(';', start);
            if (end == std::string::npos)
                end = sources.size();
            const std::string source = sources.substr(start, end - start);
            if (!source.empty())
                defines.SetValue((source + "_" + itemDefine.GetString()).c_str(), (source + "[]").c_str());
            start = end + 1;
        }
    }
    // Declared last, the instance is destroyed before the defines and the recorded template it was
    // made from.
    const std::unique_ptr<IParsedTemplateInstance> instance(recorded->InstantiateTemplate(defines, m_pParser));
    if (instance)
        instance->ResumeReplay();
    return true;
}

bool CSkinModelFactory::PreParseCollectionEnd()
{
    return ReplayCollection(false);
}

bool CSkinModelFactory::PreParseForEachEnd()
{
    return ReplayCollection(true);
}

bool CSkinModelFactory::PreParseGroup(const IConstNamedAttributes& attributes)
{
    // A group refers to its members by list, and its own id is marked separately below.
    AddIdList(attributes.GetValue("object_ids"));
    MarkId(attributes);
    return true;
}

// The script text is not searched for ids, so only those listed in requires are noted.
bool CSkinModelFactory::NoteRequiredIds(const IConstNamedAttributes& attributes)
{
    AddIdList(attributes.GetValue("requires"));
    return true;
}

} // namespace Vantry::AppEngine
