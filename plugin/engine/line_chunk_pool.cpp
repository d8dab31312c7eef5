#include "line_chunk_pool.h"

#include "line_chunk_supplier.h"

#include <algorithm>
#include <new>

namespace Morlune2
{

namespace
{

// A chunk whose pages are touched here, so that the audio thread that
// writes it later takes no page fault.
float* newChunk()
{
    float* chunk = new (std::nothrow) float[LineChunkPool::kChunkFrames];
    if (chunk != nullptr)
        std::fill(chunk, chunk + LineChunkPool::kChunkFrames, 0.0f);
    return chunk;
}

} // namespace

bool LineChunkPool::ChunkQueue::push(float* chunk)
{
    const uint32_t at = tail.load(std::memory_order_relaxed);
    if (at - head.load(std::memory_order_acquire) == kLength)
        return false;
    slots[at % kLength] = chunk;
    tail.store(at + 1, std::memory_order_release);
    return true;
}

float* LineChunkPool::ChunkQueue::pop()
{
    const uint32_t at = head.load(std::memory_order_relaxed);
    if (at == tail.load(std::memory_order_acquire))
        return nullptr;
    float* chunk = slots[at % kLength];
    head.store(at + 1, std::memory_order_release);
    return chunk;
}

uint32_t LineChunkPool::ChunkQueue::size() const
{
    return tail.load(std::memory_order_acquire) - head.load(std::memory_order_acquire);
}

LineChunkPool::~LineChunkPool()
{
    setLive(false);
    while (spareCount > 0)
        delete[] spares[--spareCount];
    delete[] spares;
}

bool LineChunkPool::reserve(int32_t capacity)
{
    if (capacity <= spareCapacity)
        return true;
    float** room = new (std::nothrow) float*[static_cast<size_t>(capacity)];
    if (room == nullptr)
        return false;
    std::copy(spares, spares + spareCount, room);
    delete[] spares;
    spares = room;
    spareCapacity = capacity;
    return true;
}

void LineChunkPool::setLive(bool on)
{
    if (on == isLive)
        return;
    if (on)
    {
        // Nothing runs on the audio side now: the spares are filled directly.
        while (held() < wantedChunks.load(std::memory_order_relaxed) && spareCount < spareCapacity)
        {
            float* chunk = newChunk();
            if (chunk == nullptr)
                break;
            spares[spareCount++] = chunk;
        }
        publishHeld();
        isLive = true;
        LineChunkSupplier::attach(*this);
        return;
    }
    LineChunkSupplier::detach(*this);
    isLive = false;
    // The supplier is gone: what the queues hold comes back here.
    while (float* chunk = supplied.pop())
        keep(chunk);
    while (float* chunk = returned.pop())
        delete[] chunk;
}

float* LineChunkPool::take()
{
    float* chunk = nullptr;
    if (spareCount > 0)
        chunk = spares[--spareCount];
    else
        chunk = supplied.pop();
    if (chunk == nullptr && !isLive)
        chunk = newChunk();
    if (chunk != nullptr)
        ++inUse;
    publishHeld();
    return chunk;
}

void LineChunkPool::give(float* chunk)
{
    --inUse;
    if (held() < wantedChunks.load(std::memory_order_relaxed))
        keep(chunk);
    else
        release(chunk);
    publishHeld();
}

void LineChunkPool::keep(float* chunk)
{
    // The room covers every chunk the lines can hold, so a chunk always fits.
    if (spareCount < spareCapacity)
        spares[spareCount++] = chunk;
    else
        delete[] chunk;
}

void LineChunkPool::release(float* chunk)
{
    if (!isLive)
        delete[] chunk;
    else if (!returned.push(chunk))
        keep(chunk); // the supplier is behind: it stays a spare for now
}

void LineChunkPool::setWanted(int32_t chunks)
{
    wantedChunks.store(chunks, std::memory_order_relaxed);
    // Spares beyond it leave too, a bounded number per call.
    constexpr int32_t kMaxReleased = 16;
    for (int32_t n = 0; n < kMaxReleased && spareCount > 0 && held() > chunks; ++n)
        release(spares[--spareCount]);
    publishHeld();
}

void LineChunkPool::publishHeld()
{
    heldChunks.store(held(), std::memory_order_relaxed);
}

void LineChunkPool::supply()
{
    const std::lock_guard<std::mutex> lock(supplyMutex);
    int32_t missing = wantedChunks.load(std::memory_order_relaxed) -
                      heldChunks.load(std::memory_order_relaxed) -
                      static_cast<int32_t>(supplied.size());
    float* chunk = returned.pop();
    for (; missing > 0; --missing)
    {
        if (chunk == nullptr)
            chunk = newChunk();
        if (chunk == nullptr || !supplied.push(chunk))
            break;
        chunk = returned.pop();
    }
    for (; chunk != nullptr; chunk = returned.pop())
        delete[] chunk;
}

} // namespace Morlune2
