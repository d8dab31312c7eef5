/*
 * Replaces the global operator new and delete, so that tests can count heap allocations and make
 * large ones fail. Every form of new goes through allocate, which counts while the calling thread
 * has counting on, refuses any size at or above a shared threshold, and otherwise uses malloc. The
 * throwing forms turn a refusal into std::bad_alloc, and every form of delete frees with free.
 */
#include "allocation_hooks.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{

// Counted on the thread that started counting only: the delay lines' supplier
// allocates on a thread of its own meanwhile.
thread_local bool counting = false;
thread_local int64_t count = 0;
// The maximum size means nothing is refused; refuseFrom(0) refuses every allocation, even one of
// zero bytes.
std::atomic<std::size_t> refusedFrom{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t bytes)
{
    if (counting)
        ++count;
    if (bytes >= refusedFrom.load())
        return nullptr;
    // malloc(0) may return null, which would look like a refusal; asking for one byte keeps a
    // zero-size new non-null.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* allocateOrThrow(std::size_t bytes)
{
    void* p = allocate(bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace allocation_hooks
{

void startCounting()
{
    // The count is reset before counting starts, so allocations left from an earlier run are not
    // included.
    count = 0;
    counting = true;
}

int64_t stopCounting()
{
    counting = false;
    return count;
}

void refuseFrom(std::size_t bytes)
{
    refusedFrom.store(bytes);
}

void refuseNone()
{
    refusedFrom.store(std::numeric_limits<std::size_t>::max());
}

} // namespace allocation_hooks

void* operator new(std::size_t bytes)
{
    return allocateOrThrow(bytes);
}

void* operator new[](std::size_t bytes)
{
    return allocateOrThrow(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocate(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocate(bytes);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
