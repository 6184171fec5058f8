#pragma once

namespace Vantry::Serialization {

class CXmlDataObject;

// Writes the document to a temporary file of its own beside the path (a unique name per save,
// so that several processes may save the same path at once), flushes it to the disk and
// renames it over the path: readers see either the previous content or the whole new one.
// False, with the previous file untouched and no temporary file left, when the write, the
// flush or the rename failed.
bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath);

} // namespace Vantry::Serialization
