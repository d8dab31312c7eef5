#pragma once

#include <cstdint>
#include <string>

namespace Morlune2
{

// Title of a parameter as the host shows it ("Tap Level Edit 03" for the
// families), or an empty string for an id that names no parameter.
std::string paramTitle(int32_t id);

} // namespace Morlune2
