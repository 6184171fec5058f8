#pragma once

namespace Vantry::DataModel::Objects {
class IConstParamInfo;
} // namespace Vantry::DataModel::Objects

namespace Vantry::Audio::Plugin {

class IMIDICCSetting;

// Maps between a param's plain value and the normalised value (0 to 1) of host automation
// and MIDI controllers, through the param's position mapper and the controller setting's
// minimum, maximum and response curve.

// The position of the plain value between the setting's minimum and maximum positions,
// clamped to 0..1, through the inverse of the response curve.
double ParamValueToNormalized(const DataModel::Objects::IConstParamInfo& info, const IMIDICCSetting& setting,
    double plain);

// The value at the position of the response curve of n between the setting's minimum and
// maximum positions. n is clamped to 0..1 first; NaN counts as 0.
double ParamValueFromNormalized(const DataModel::Objects::IConstParamInfo& info, const IMIDICCSetting& setting,
    double n);

} // namespace Vantry::Audio::Plugin
