#pragma once

#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"

#include <VST2/VST2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantry::Audio::VSTHost {

// The program files (".fxp") and bank files (".fxb") of a hosted VST 2 plug-in, read and
// written byte by byte: a 28-byte header ("CcnK", byte size, form, version, the plug-in's id
// and version, a count) and one of four forms: "FxCk" (a program as parameter values), "FPCh"
// (a program as the plug-in's chunk), "FxBk" (a bank of "FxCk" records), "FBCh" (a bank as a
// chunk). Numbers are big-endian; magics are also read byte-reversed.
//
// Reading refuses what does not lie wholly inside the file and what the plug-in cannot hold
// (more parameters or programs than it has) before the part concerned reaches the plug-in, and
// a file of another plug-in (its id not the loaded plug-in's, neither being 0) before anything
// does, saying so with both ids (GetLastError).
// Writing goes to a temporary file beside the target, renamed over it once complete: a failed
// save leaves the previous file as it was. Used on the thread that runs the plug-in menu.
class CVSTPresetFile : public PluginHost::CHostedPresetFile
{
public:
    // Files larger than this are refused.
    static constexpr std::int64_t kMaxFileSize = 64 * 1024 * 1024;

    // The effect is not owned; it outlives this object.
    explicit CVSTPresetFile(AEffect* pEffect);
    CVSTPresetFile(const CVSTPresetFile&) = delete;
    CVSTPresetFile& operator=(const CVSTPresetFile&) = delete;
    ~CVSTPresetFile() override;

    // The form is told by the file's magics, never by its extension.
    bool Load(const char* pPath) override;
    // A bank when the path ends in ".fxb" exactly, else a program.
    bool Save(const char* pPath) override;

private:
    using Bytes = std::vector<unsigned char>;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
        void* ptr = nullptr) const;

    bool LoadProgramChunk(const Bytes& file) const;
    bool LoadBankChunk(const Bytes& file) const;
    bool LoadProgramValues(const Bytes& file) const;
    bool LoadBank(const Bytes& file) const;
    // Whether an "FxCk" record lies wholly inside the file at the offset and fits the plug-in.
    bool IsValidProgramRecord(const Bytes& file, std::int64_t offset) const;
    // Sets the program name and the parameter values of the record checked valid.
    void ApplyProgramRecord(const Bytes& file, std::int64_t offset) const;

    // The file image, built from the plug-in; false when the plug-in gave no usable chunk.
    bool BuildProgram(Bytes& out) const;
    bool BuildBank(Bytes& out) const;
    // One "FxCk" record of the current program.
    Bytes BuildProgramRecord() const;
    void AppendHeader(Bytes& out, const char* pForm, std::int32_t count) const;
    // The current program's name as the 28-byte field holds it.
    void AppendProgramName(Bytes& out) const;
    // The chunk of the program (index 1) or of the bank (index 0); false for a null pointer
    // with a positive size, or a size that is negative or too large for the file.
    bool GetChunk(std::int32_t index, const void*& pData, std::int32_t& size) const;

    AEffect* m_pEffect;
};

} // namespace Vantry::Audio::VSTHost
