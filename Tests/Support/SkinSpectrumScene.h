#pragma once

// The "spectrum-skin" scene's document and layout: two model curves, the first peaking at
// kPeakHz over a frequency axis from 0 to 20 kHz, drawn by curve graphs of kGraphWidth pixels
// placed kGraphLeft points from the window's left edge.

#include <string>

namespace SkinSpectrumScene {

constexpr int kWidth = 297;
constexpr int kHeight = 137;
constexpr int kGraphLeft = 56;
constexpr int kGraphWidth = 241;
constexpr int kGraphHeight = 121;
constexpr double kPeakHz = 1000.0;
constexpr const char* kCurve0 = "spectrum.curve0";
constexpr const char* kCurve1 = "spectrum.curve1";

std::string Document();

} // namespace SkinSpectrumScene
