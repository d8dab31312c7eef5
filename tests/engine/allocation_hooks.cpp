#include "allocation_hooks.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{

std::atomic<bool> counting{false};
std::atomic<int64_t> count{0};
std::atomic<std::size_t> refusedFrom{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t bytes)
{
    if (counting.load())
        count.fetch_add(1);
    if (bytes >= refusedFrom.load())
        return nullptr;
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
    count.store(0);
    counting.store(true);
}

int64_t stopCounting()
{
    counting.store(false);
    return count.load();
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
