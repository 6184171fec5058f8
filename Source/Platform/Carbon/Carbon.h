#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Resources.h>
