#pragma once

namespace Vantry::Serialization {

class CXmlDataObject;

// Writes the document to a temporary file beside the path, then renames it over the path, so
// that the file holds either its previous content or the whole new one. False, with the
// previous file untouched and no temporary file left, when the write or the rename failed.
bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath);

} // namespace Vantry::Serialization
