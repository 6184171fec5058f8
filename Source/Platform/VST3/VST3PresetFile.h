#pragma once

// ".vstpreset" files: a 48-byte header ("VST3", format version, the class id as 32 digits,
// the offset of the chunk list), the chunks' bytes, then the chunk list ("List", a count,
// and per chunk its id, offset and size). Numbers are little-endian.

#include <VST3/VST3Interfaces.h>

#include <vector>

namespace Steinberg::Vst {

class PresetFile
{
public:
    // Files larger than this are refused.
    static constexpr int64 kMaxFileSize = 64 * 1024 * 1024;
    // Entries of the chunk list beyond this count are not read.
    static constexpr int32 kMaxEntries = 128;

    // Reads the whole file from the stream's start and checks it before anything reaches the
    // plug-in: the header id, the list and its entries (each inside the data area, none
    // overlapping another), a "Comp" chunk, and the class id, which must equal classID or one
    // of otherClassIDArray. Then the "Comp" chunk goes to the component's setState and to the
    // controller's setComponentState, and "Cont", when present, to the controller's setState.
    // kNotImplemented from the plug-in counts as success.
    static bool loadPreset(IBStream* stream, const FUID& classID, IComponent* component,
        IEditController* editController = nullptr, std::vector<FUID>* otherClassIDArray = nullptr);

    // Writes the header, the component's state as "Comp", the controller's state as "Cont"
    // (with a controller), xmlBuffer as "Info" (when given; a negative size takes the text up
    // to its terminator) and the list. False when a state cannot be taken or a write fails.
    static bool savePreset(IBStream* stream, const FUID& classID, IComponent* component,
        IEditController* editController = nullptr, const char* xmlBuffer = nullptr, int32 xmlSize = -1);
};

} // namespace Steinberg::Vst
