#pragma once

// Class ids as the module-info file writes them: the four words in order,
// each as eight upper-case hexadecimal digits.

#include "pluginterfaces/base/funknown.h"

#include <cstdio>
#include <string>

inline std::string moduleInfoId(const Steinberg::FUID& id)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", id.getLong1(), id.getLong2(),
                  id.getLong3(), id.getLong4());
    return text;
}
