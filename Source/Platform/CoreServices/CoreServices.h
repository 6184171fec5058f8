#pragma once

#include <CoreServices/Components.h>
#include <CoreServices/MacTypes.h>
