#pragma once

#include <CoreText/CTFont.h>
#include <CoreText/CTFontManager.h>
