#include "controller_param_table.h"

namespace MyCompanyName
{

const ParamTable controllerParamTable;

} // namespace MyCompanyName
