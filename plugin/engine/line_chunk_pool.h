#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Morlune2
{

// Memory for the delay lines of one engine, in chunks of kChunkFrames
// samples. The lines take and give chunks on the audio thread; while the
// pool is live those calls never allocate, free, lock or wait: a supplier
// thread keeps spare chunks ready in a queue and frees the ones given back
// through another. Off live, take and give allocate and free where they are.
//
// Chunks held by the lines or kept as spares count against `wanted`, which
// the lines set to what they need; the supplier brings the spares up to it,
// and chunks given back or spare beyond it leave the engine.
class LineChunkPool
{
public:
    static constexpr int32_t kChunkShift = 13;
    static constexpr int32_t kChunkFrames = 1 << kChunkShift;

    LineChunkPool() = default;
    ~LineChunkPool();
    LineChunkPool(const LineChunkPool&) = delete;
    LineChunkPool& operator=(const LineChunkPool&) = delete;

    // Set-up: room for `capacity` chunks held at once. False when the room
    // could not be had; the pool keeps what it had then.
    bool reserve(int32_t capacity);
    // Set-up: going live brings the spares up to `wanted` here and now and
    // hands the pool to the supplier thread; going off takes it back.
    void setLive(bool on);
    bool live() const { return isLive; }

    // Audio side. take gives nullptr when no chunk can be had.
    float* take();
    void give(float* chunk);
    void setWanted(int32_t chunks);
    int32_t held() const { return inUse + spareCount; }

    // Supply side, for any thread but the audio thread: spares up to
    // `wanted`, chunks given back freed.
    void supply();

private:
    // A queue with one thread pushing and one popping, of fixed length.
    struct ChunkQueue
    {
        static constexpr uint32_t kLength = 1024;
        bool push(float* chunk);
        float* pop();
        uint32_t size() const;
        float* slots[kLength] = {};
        std::atomic<uint32_t> head{0}; // next to pop
        std::atomic<uint32_t> tail{0}; // next to push
    };

    void keep(float* chunk);
    void release(float* chunk);
    void publishHeld();

    bool isLive = false;
    // Audio side.
    float** spares = nullptr;
    int32_t spareCapacity = 0;
    int32_t spareCount = 0;
    int32_t inUse = 0;
    std::atomic<int32_t> wantedChunks{0};
    std::atomic<int32_t> heldChunks{0};
    // Between the two sides.
    ChunkQueue supplied; // supplier -> audio
    ChunkQueue returned; // audio -> supplier
    std::mutex supplyMutex;
};

} // namespace Morlune2
