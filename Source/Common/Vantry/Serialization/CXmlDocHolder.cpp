/*
 * Fixes the parsing options of the held document once, at construction.
 */
#include "Vantry/Serialization/CXmlDocHolder.h"

namespace Vantry::Serialization {

CXmlDocHolder::CXmlDocHolder() : m_document(true, tinyxml2::PRESERVE_WHITESPACE)
{
}

CXmlDocHolder::~CXmlDocHolder() = default;

} // namespace Vantry::Serialization
