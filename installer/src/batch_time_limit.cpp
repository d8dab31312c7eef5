/*
 * Returns the shipped limit of five minutes, converted to milliseconds (300000).
 */
#include "batch_time_limit.h"

std::chrono::milliseconds BatchTimeLimit()
{
    return kShippedBatchTimeLimit;
}
