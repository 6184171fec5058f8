/*
 * Before anything is written to the target, the XML path parses the whole file and compares its
 * type texts; only then does it open the write scope and deserialize. It is reached both when the
 * target has no loader of its own and when that loader fails. SetTarget has to come before
 * LoadFile, which returns false without a target.
 */
#include "Vantry/AppEngine/GUIActions/CObjectFileLoader.h"

#include "Vantry/AppEngine/GUIActions/CExternalWriteScope.h"
#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/DataModel/IFileLoader.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <cstring>
#include <memory>

namespace Vantry::AppEngine::GUIActions {

namespace {

// The value is absent, a side is empty, or both are equal.
bool ValueMatches(Serialization::CXmlDataObject& file, const char* pName, const char* pExpected)
{
    if (!pExpected || !*pExpected)
        return true;
    char* pRead = nullptr;
    if (!file.ReadString(pName, pRead) || !pRead)
    {
        // A failed read may still have left a buffer, and deleting null does nothing.
        delete[] pRead;
        return true;
    }
    const std::unique_ptr<char[]> value(pRead);
    return strcmp(value.get(), pExpected) == 0;
}

} // namespace

CObjectFileLoader::CObjectFileLoader(const char* pApplicativeType, const char* pContext)
    : m_ApplicativeType(pApplicativeType ? pApplicativeType : ""), m_Context(pContext ? pContext : "")
{
}

bool CObjectFileLoader::LoadFile(const char* pPath)
{
    if (!m_pTarget || !pPath)
        return false;
    if (auto* pLoader = Runtime::QueryInterfaceAs<DataModel::IFileLoader>(m_pTarget))
        if (pLoader->Load(pPath))
            return true;
    Serialization::CXmlDataObject file("Root", Serialization::eXmlLayoutAttributes);
    Containers::CNamedAttributes contextSet;
    file.SetContext(MakeSerializationContext(m_Context, contextSet));
    if (!file.LoadFile(pPath))
        return false;
    // Both checks come before the write scope, so a file of another type is turned down before its
    // content is read into the target.
    if (!ValueMatches(file, "applicative_type", m_ApplicativeType.GetString()) ||
        !ValueMatches(file, "data_type", DataModel::GetModelObjectTypeId(m_pTarget)))
        return false;
    // Stays open until the return, so that DeSerialize runs wholly inside it.
    const CExternalWriteScope scope(*m_pTarget, m_pAlive);
    CModelObjectContentReader content(*m_pTarget);
    return content.DeSerialize(file);
}

void CObjectFileLoader::Disconnect()
{
    m_pTarget = nullptr;
    m_pAlive = nullptr;
}

} // namespace Vantry::AppEngine::GUIActions
