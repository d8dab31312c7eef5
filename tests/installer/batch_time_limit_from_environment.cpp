// The test programs' time limit for a batch file: MORLUNE2_INSTALLER_TEST_BATCH_TIME_LIMIT_MS
// milliseconds, the shipped installer's limit when it is not set.
#include "batch_time_limit.h"

#include <cstdlib>
#include <string>

std::chrono::milliseconds BatchTimeLimit()
{
    const char* limit = std::getenv("MORLUNE2_INSTALLER_TEST_BATCH_TIME_LIMIT_MS");
    if (limit == nullptr)
        return kShippedBatchTimeLimit;
    return std::chrono::milliseconds(std::stoll(limit));
}
