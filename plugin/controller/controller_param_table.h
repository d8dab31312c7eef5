#pragma once

#include "param_table.h"

namespace MyCompanyName
{

// The controller side's parameter table, built when the module is loaded and
// shared by every controller instance. It never changes after construction.
extern const Morlune2::ParamTable controllerParamTable;

} // namespace MyCompanyName
