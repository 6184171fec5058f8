/*
 * Saves and restores chosen parts of a parser: its paths, defines, templates and variables. The
 * mask given at creation selects the sections, and both directions visit them in the same order
 * under the same names. The state object keeps no copy but works on the parser through m_pParser,
 * so the parser must outlive it. A failed item does not end the work; the results are combined at
 * the end.
 */
#include "Vantry/AppEngine/CSerializableNamedAttributes.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::AppEngine {

namespace {

// These names identify the items in the stream for both directions, so data saved under an old
// name is not found after a rename.
constexpr char kRootFilePathName[] = "rootFilePath";
constexpr char kCurrentFileName[] = "currentFile";
constexpr char kDefinesName[] = "defines";
constexpr char kTemplatesName[] = "templates";
constexpr char kVariablesName[] = "variables";

// The stored text becomes the path; false, with the path unchanged, when it is absent.
bool ReadPath(Serialization::IReadDataStream& stream, const char* name, Core::CCharString& path)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return false;
    // The path takes ownership of the buffer that the stream allocated.
    path.Attach(text);
    return true;
}

} // namespace

CSkinParser::CPublicState* CSkinParser::CreatePublicState(CSkinParser* pParser, int mask)
{
    // The caller owns the new object.
    return new CPublicState(pParser, mask);
}

CSkinParser::CPublicState::CPublicState(CSkinParser* pParser, int mask) : m_pParser(pParser), m_nMask(mask)
{
}

bool CSkinParser::CPublicState::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = true;
    if ((m_nMask & kPaths) != 0)
    {
        // The call stands to the left of && so that it runs even after an earlier failure; the
        // other way round, one failed item would skip the rest.
        result = stream.WriteString(kRootFilePathName, m_pParser->m_rootPath.GetString()) && result;
        result = stream.WriteString(kCurrentFileName, m_pParser->m_currentFile.GetString()) && result;
    }
    if ((m_nMask & kDefines) != 0)
        result = stream.WriteObject(kDefinesName, m_pParser->m_defines) && result;
    if ((m_nMask & kTemplates) != 0)
        result = stream.WriteObject(kTemplatesName, m_pParser->m_templateParser.GetTemplates()) && result;
    if ((m_nMask & kVariables) != 0)
        result = stream.WriteObject(kVariablesName, CSerializableNamedAttributes(&m_pParser->m_variables)) && result;
    return result;
}

bool CSkinParser::CPublicState::DeSerialize(Serialization::IReadDataStream& stream)
{
    bool result = true;
    if ((m_nMask & kPaths) != 0)
    {
        result = ReadPath(stream, kRootFilePathName, m_pParser->m_rootPath) && result;
        result = ReadPath(stream, kCurrentFileName, m_pParser->m_currentFile) && result;
    }
    if ((m_nMask & kDefines) != 0)
        result = stream.ReadObject(kDefinesName, m_pParser->m_defines) && result;
    if ((m_nMask & kTemplates) != 0)
        result = stream.ReadObject(kTemplatesName, m_pParser->m_templateParser.GetTemplates()) && result;
    if ((m_nMask & kVariables) != 0)
    {
        // The wrapper holds a pointer to the parser's own variables, so what is read goes straight
        // into them.
        CSerializableNamedAttributes variables(&m_pParser->m_variables);
        result = stream.ReadObject(kVariablesName, variables) && result;
    }
    // An incremental stream may leave items out, so there the result is true even if some reads
    // failed. A path that was not found keeps its earlier value.
    return result || stream.IsIncremental();
}

} // namespace Vantry::AppEngine
