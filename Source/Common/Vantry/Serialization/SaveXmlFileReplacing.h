#pragma once

namespace Vantry::Serialization {

class CXmlDataObject;

// Writes the document over the path through System::WriteFileReplacing: readers see either the
// previous content or the whole new one. False, with the previous file untouched and no
// temporary file left, when the write, the flush or the rename failed.
bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath);

} // namespace Vantry::Serialization
