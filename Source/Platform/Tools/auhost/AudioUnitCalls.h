#pragma once

// What the host asks of an Audio Unit instance through its properties, answered as plain
// values, and the texts it makes of them. None of these throws: a call the instance refuses
// gives an empty answer (or false).

#include <AudioToolbox/AudioToolbox.h>

#include <string>
#include <vector>

namespace AUHost {

struct SParameter
{
    AudioUnitParameterID id = 0;
    std::string name;
    AudioUnitParameterInfo info{};
};

std::string Text(CFStringRef string);

CFStringRef MakeString(const std::string& text);

// A number as the shortest text that reads back the same, in the C locale whatever the
// process's locale.
std::string Number(double value);

// The number a text begins with, up to a space or its end ("200 %" gives 200).
bool LeadingNumber(const std::string& text, double& number);

// The global parameters with their infos.
std::vector<SParameter> ReadParameters(AudioUnit unit);

std::vector<AUPreset> ReadPresets(AudioUnit unit, std::vector<std::string>& names);

// The value text of the parameter's current value, or its number.
std::string ValueText(AudioUnit unit, AudioUnitParameterID id);

// The value text of a parameter value (not the current one), or its number.
std::string ValueTextOf(AudioUnit unit, const SParameter& parameter, AudioUnitParameterValue value);

// The value texts of an enumeration (a parameter whose texts at the ends of its range are
// not numbers), in the order of its range, each once; none for other parameters. The range
// may be the plug-in's own or normalised: it is sampled finely enough for a few dozen values.
std::vector<std::string> IndexedTexts(AudioUnit unit, const SParameter& parameter);

std::string LayoutTags(AudioUnit unit, AudioUnitScope scope);

// Reads one output curve at the x values (none: only its name and axis).
bool ReadCurve(AudioUnit unit, UInt32 index, const std::vector<double>& x, std::vector<double>& values,
               std::string& name, double& xMin, double& xMax, OSStatus& status);

} // namespace AUHost
