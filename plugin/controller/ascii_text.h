#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace MyCompanyName
{

// Copies 8-bit text into out, widening each byte to one UTF-16 unit: at most
// 127 characters, and out always ends in a terminator.
void widenAscii(const Steinberg::char8* text, Steinberg::Vst::String128 out);

} // namespace MyCompanyName
