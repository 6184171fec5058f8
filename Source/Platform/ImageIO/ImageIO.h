#pragma once

#include <ImageIO/CGImageProperties.h>
#include <ImageIO/CGImageSource.h>
