/*
 * Asks an Audio Unit for its properties and turns the answers into plain strings and vectors.
 * Lists are read in two calls, one for the size and one for the data. Core Foundation objects the
 * unit hands over are copied through Text and then released here, so callers get no reference to
 * give back. The value texts go through StringFromValue and fall back to Number; IndexedTexts
 * builds on them and uses LeadingNumber to tell an enumeration from a numeric parameter.
 */
#include "AudioUnitCalls.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"

#include <CoreFoundation/CoreFoundation.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace AUHost {

std::string Text(CFStringRef string)
{
    if (!string)
        return "";
    // The direct pointer is only a shortcut: it can be null for a valid string, which then has to
    // be copied out below.
    if (const char* bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8))
        return bytes;
    // The length counts UTF-16 units, so the buffer takes the worst case in UTF-8 plus the
    // terminator.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
        return "";
    // Cuts the unused tail: "Gain" ends up 4 bytes long, without the zeros that filled the rest of
    // the buffer.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The caller owns the result and must release it. It is null when the bytes are not valid UTF-8.
CFStringRef MakeString(const std::string& text)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string Number(double value)
{
    char buffer[64];
    // The shortest form of a double fits easily in 64 bytes, so the error code is not looked at.
    // No terminator is written, hence the string is built from the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::vector<SParameter> ReadParameters(AudioUnit unit)
{
    std::vector<SParameter> parameters;
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr ||
        size == 0)
        return parameters;
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(),
                             &size) != noErr)
        return parameters;
    // The second call may deliver fewer bytes than announced; size now holds what was really
    // written.
    ids.resize(size / sizeof(AudioUnitParameterID));
    for (AudioUnitParameterID id : ids)
    {
        SParameter parameter;
        parameter.id = id;
        UInt32 infoSize = sizeof(parameter.info);
        // A parameter whose info is refused is left out, so the result can be shorter than the
        // unit's list of ids.
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                 &parameter.info, &infoSize) != noErr)
            continue;
        AudioUnitParameterInfo& info = parameter.info;
        // The CFString name wins over the char array. The array may be filled to its last byte
        // without a terminator, which is why its length is bounded by strnlen.
        if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString)
        {
            parameter.name = Text(info.cfNameString);
            // The string is ours to release only when the unit sets this flag.
            if (info.flags & kAudioUnitParameterFlag_CFNameRelease)
                CFRelease(info.cfNameString);
            // The info is copied into the result, so it must not carry a pointer to a string that
            // may be gone.
            info.cfNameString = nullptr;
        }
        else
            parameter.name.assign(info.name, strnlen(info.name, sizeof(info.name)));
        parameters.push_back(parameter);
    }
    return parameters;
}

// Appends to names without clearing it: a caller that passes it empty gets the name of preset i at
// index i.
std::vector<AUPreset> ReadPresets(AudioUnit unit, std::vector<std::string>& names)
{
    std::vector<AUPreset> presets;
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr)
        return presets;
    CFArrayRef array = nullptr;
    size = sizeof(array);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &array, &size) !=
            noErr ||
        !array)
        return presets;
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, i));
        // The name pointer is dropped because the string is not retained here and may go with the
        // array; its text is kept in names.
        presets.push_back({preset->presetNumber, nullptr});
        names.push_back(Text(preset->presetName));
    }
    CFRelease(array);
    return presets;
}

namespace {

// The plug-in's text of a parameter value; false when it gives none.
bool StringFromValue(AudioUnit unit, AudioUnitParameterID id, AudioUnitParameterValue value, std::string& text)
{
    AudioUnitParameterStringFromValue request{id, &value, nullptr};
    UInt32 size = sizeof(request);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request,
                             &size) != noErr ||
        !request.outString)
        return false;
    text = Text(request.outString);
    CFRelease(request.outString);
    return true;
}

} // namespace

// Gives "?" when the value cannot be read. An empty text from the plug-in is returned as it is,
// while ValueTextOf replaces it with the number.
std::string ValueText(AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitParameterValue value = 0.0f;
    if (AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value) != noErr)
        return "?";
    std::string text;
    if (StringFromValue(unit, id, value, text))
        return text;
    return Number(static_cast<double>(value));
}

std::string ValueTextOf(AudioUnit unit, const SParameter& parameter, AudioUnitParameterValue value)
{
    std::string text;
    if (StringFromValue(unit, parameter.id, value, text) && !text.empty())
        return text;
    // The float is widened first, so 0.1f reads "0.10000000149011612", the shortest text for that
    // double.
    return Number(static_cast<double>(value));
}

bool LeadingNumber(const std::string& text, double& number)
{
    const std::size_t space = text.find(' ');
    const std::string head = text.substr(0, space);
    const auto parsed = std::from_chars(head.data(), head.data() + head.size(), number);
    // The whole head must be consumed: "-6.0 dB" gives -6, but "200%" fails at the percent sign,
    // and so does a text starting with a space. "inf" parses and is turned down by isfinite. The
    // number may have been written even when the answer is false.
    return !head.empty() && parsed.ec == std::errc() && parsed.ptr == head.data() + head.size() &&
           std::isfinite(number);
}

std::vector<std::string> IndexedTexts(AudioUnit unit, const SParameter& parameter)
{
    const AudioUnitParameterInfo& info = parameter.info;
    double number = 0.0;
    // Written as a negated comparison so that a NaN limit is refused too. One end that is not a
    // number is enough to go on, as in a range from "Off" to "10".
    if (!(info.maxValue >= info.minValue) || (LeadingNumber(ValueTextOf(unit, parameter, info.minValue), number) &&
                                              LeadingNumber(ValueTextOf(unit, parameter, info.maxValue), number)))
        return {};
    constexpr int kSteps = 256;
    std::vector<std::string> texts;
    for (int i = 0; i <= kSteps; ++i)
    {
        // Multiplying before dividing makes the last step land on the maximum: for 0 to 4, step 64
        // gives 1 and step 256 gives 4.
        const double value = static_cast<double>(info.minValue) +
                             (static_cast<double>(info.maxValue) - static_cast<double>(info.minValue)) * i / kSteps;
        const std::string text = ValueTextOf(unit, parameter, static_cast<AudioUnitParameterValue>(value));
        // Only the previous text is compared, which relies on equal texts lying side by side in
        // the range.
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    }
    return texts;
}

std::string LayoutTags(AudioUnit unit, AudioUnitScope scope)
{
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, &size, nullptr) !=
            noErr ||
        size < sizeof(AudioChannelLayoutTag))
        return "none";
    std::vector<AudioChannelLayoutTag> tags(size / sizeof(AudioChannelLayoutTag));
    // The call updates size, and the loop below counts the tags from it.
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, tags.data(), &size) !=
        noErr)
        return "none";
    std::string text;
    // Appended piece by piece: a temporary " " + tag makes GCC 12 warn (-Wrestrict).
    for (std::size_t i = 0; i < size / sizeof(AudioChannelLayoutTag); ++i)
    {
        if (i)
            text += ' ';
        text += std::to_string(tags[i]);
    }
    return text;
}

// On failure status tells why, values holds zeros, and name, xMin and xMax keep what the caller
// had in them.
bool ReadCurve(AudioUnit unit, UInt32 index, const std::vector<double>& x, std::vector<double>& values,
               std::string& name, double& xMin, double& xMax, OSStatus& status)
{
    AudioUnitOutputCurve request{};
    values.assign(x.size(), 0.0);
    // The unit writes straight into values, which therefore has its full length before the call.
    // With no x values the count is 0 and both pointers are null.
    request.inNumberPoints = static_cast<UInt32>(x.size());
    request.inX = x.empty() ? nullptr : x.data();
    request.outValues = x.empty() ? nullptr : values.data();
    UInt32 size = sizeof(request);
    status = AudioUnitGetProperty(unit, kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global, index, &request,
                                  &size);
    if (status != noErr)
        return false;
    name = Text(request.outName);
    // The name comes with a reference for the caller, released once its text is copied.
    if (request.outName)
        CFRelease(request.outName);
    xMin = request.outXMinimum;
    xMax = request.outXMaximum;
    return true;
}

} // namespace AUHost
