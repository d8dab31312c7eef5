#pragma once

#include <cstddef>
#include <cstdint>

// Test-wide replacement of the global operator new and delete: counts the
// allocations the counting thread makes while counting is on, and can refuse
// every allocation of at least a given size, as a heap that has run out would.
namespace allocation_hooks
{

void startCounting();
int64_t stopCounting(); // allocations of this thread since startCounting

// Allocations of `bytes` or more fail until refuseNone (a nothrow new gives
// nullptr, a plain new throws std::bad_alloc).
void refuseFrom(std::size_t bytes);
void refuseNone();

} // namespace allocation_hooks
