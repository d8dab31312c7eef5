/*
 * Gives the linked archive's size in bytes from its bounds.
 */
#include "archive_image.h"

const int32_t g_archiveSize = static_cast<int32_t>(g_archiveEnd - g_archiveStart);
