#pragma once

#include <cstdint>

// The plug-in bundle as one ustar archive, linked into the program's image by the build.
extern "C" const unsigned char g_archiveStart[];
extern "C" const unsigned char g_archiveEnd[];

// End minus start, computed at program start.
extern const int32_t g_archiveSize;
