#pragma once

#include "pluginterfaces/base/funknown.h"

namespace Steinberg
{
namespace Vst
{

// Class ids of the audio processor and of the edit controller it names.
inline const FUID EffProcessorUID(0x59981984, 0xD7F24DC1, 0xF4337EBD, 0x51F350F0);
inline const FUID EffControllerUID(0xED8A0596, 0xB25AD1AB, 0x517A52AD, 0xF2DBE899);

} // namespace Vst
} // namespace Steinberg
