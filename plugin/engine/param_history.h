#pragma once

#include <cstdint>

namespace Morlune2
{

// Snapshots kept per parameter set: the newest plus 63 undo steps.
constexpr int32_t kHistorySnapshots = 64;

// Undo/redo for one parameter set, which it follows from the outside: once
// per audio block tick() compares the whole set with the current snapshot.
// A change opens a new step only when more than `interval` samples (two
// seconds) have passed since the current step was opened; otherwise it
// overwrites the current step, so one knob drag is one undo step.
// Snapshots live in a ring; opening a step on a full ring drops the oldest.
// No call locks; only init() allocates.
class ParamHistory
{
public:
    ParamHistory() = default;
    ~ParamHistory() { release(); }
    ParamHistory(const ParamHistory&) = delete;
    ParamHistory& operator=(const ParamHistory&) = delete;

    // Frees any ring; no ring, all indices 0; interval and elapsed stay.
    void clear();
    // interval = elapsed = trunc(2 * sampleRate + 0.5) samples.
    void setSampleRate(float sampleRate);
    // Allocates a zero-filled ring and records `liveSet` as its only snapshot.
    void init(int32_t numSnapshots, int32_t numValues, float* liveSet);
    // Records the live set after numSamples more samples have been processed.
    void tick(int32_t numSamples);
    // One step back or forward, then the snapshot is copied over the live set
    // (also when there is no step to move to).
    void undo();
    void redo();
    void release();

private:
    int32_t next(int32_t index) const;
    int32_t previous(int32_t index) const;

    float* live = nullptr;
    float** ring = nullptr;
    int32_t interval = 0;
    int32_t elapsed = 0;
    int32_t ringSize = 0;
    int32_t byteLength = 0;
    int32_t current = 0;
    int32_t oldest = 0;
    int32_t newest = 0;
};

} // namespace Morlune2
