#pragma once

#include <CoreAudio/CoreAudioTypes.h>
#include <CoreAudio/HostTime.h>
