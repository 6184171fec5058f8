#pragma once

#include <CoreServices/Components.h>
#include <CoreServices/MacTypes.h>
#include <CoreServices/UTType.h>
