/*
 * Defines the shared, default-constructed controller parameter table at namespace scope.
 */
#include "controller_param_table.h"

namespace MyCompanyName
{

const Morlune2::ParamTable controllerParamTable;

} // namespace MyCompanyName
