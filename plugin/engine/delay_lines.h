#pragma once

#include "line_chunk_pool.h"

#include <cstdint>

namespace Morlune2
{

// The delay lines: one row per input channel, each sample kept at the frame
// it was written at. Frames count up from 0 as the write position advances;
// the sample `delay` samples back is the one at frame now - delay.
//
// A sample stays where it was written until it leaves the line, so a line
// that grows or shrinks or changes its row count moves nothing, and silence
// is a mark instead of zeros: frames before `silentBefore` read as 0. A row
// added to the lines reads the frames before its own first write from the
// row it takes its history from. In bypass the write position holds still
// and its sample is written again and again, which overwrites the oldest
// sample of the line as well; such a frame that would otherwise read as
// silence or from another row is kept as a hole, which every row reads from
// its own storage.
//
// Rows are stored in chunks of LineChunkPool::kChunkFrames samples, found
// through a table per row by frame / kChunkFrames. A chunk comes from the
// pool when writing first reaches it and goes back once no read can reach it.
// A frame whose row holds no chunk there (one the pool could not give, or
// one taken back) reads as silence.
// Nothing here allocates except reserve; every other call does work bounded
// by the rows, the frames it is given and the headroom, never by the length.
class DelayLines
{
public:
    using Frame = int64_t;
    static constexpr int32_t kMaxHoles = 16;

    DelayLines() = default;
    ~DelayLines();
    DelayLines(const DelayLines&) = delete;
    DelayLines& operator=(const DelayLines&) = delete;

    // Set-up: room for `rows` rows of up to `maxLength` samples, and spare
    // memory kept ready for `spareFrames` frames per row beyond what the
    // lines hold. False when the room could not be had; the rows there are
    // stay as they were.
    bool reserve(int32_t rows, int32_t maxLength, int32_t spareFrames);
    int32_t reservedRows() const { return rowCount; }
    // The longest line the room holds.
    int32_t maxLength() const;
    LineChunkPool& pool() { return chunks; }

    Frame now() const { return writeFrame; }
    // Frames before it read as silence, but for holes.
    Frame silentUntil() const { return silentBefore; }
    // Writes inputs[j][firstFrame + i] at frame now + i for rows j < rows.
    void write(int32_t rows, const float* const* inputs, int32_t firstFrame, int32_t count);
    // Bypass: the sample goes to frame now, which does not advance, and over
    // the oldest sample of a line of `length`, at now - length.
    void holdWrite(int32_t rows, const float* const* inputs, int32_t frame, int32_t length);
    void advance(int32_t count, int32_t length);

    // Every sample written so far reads as silence.
    void silenceAll();
    // A line of `oldLength` grows: its oldest `count` samples (wrapping round
    // the old length when count exceeds it) are multiplied by ramp[0 .. count),
    // and what lies beyond the old length reads as silence.
    void fadeOldest(int32_t rows, int32_t oldLength, const float* ramp, int32_t count);
    // From oldRows to newRows; a new row j takes the history of row
    // j % oldRows. Without old rows or old length there is no history.
    void setRows(int32_t oldRows, int32_t newRows, int32_t oldLength);
    // Hands back up to a bounded number of chunks that no read of a line of
    // `length` with `rows` rows can reach, and sets what the pool should hold.
    void recycle(int32_t rows, int32_t length, int32_t newFrames);

    // The sample of `row` at `frame`; 0 where it reads as silence.
    float sampleAt(int32_t row, Frame frame) const;
    // For the frames start .. start + count - 1 of `row`: add(samples, i, n)
    // for each stretch of n sounding samples that begins at the i-th frame.
    template <typename Add> void read(int32_t row, Frame start, int32_t count, const Add& add) const
    {
        if (start >= rowStates[row].soundsFrom)
            readOwn(row, start, count, 0, add);
        else
            readMixed(row, start, start + count, start, add);
    }
    // The same frames, count <= kMaxWindowFrames of them, as one array: the
    // row's own storage where they all sound from it within one chunk, zeros
    // where they are all silent, else a copy in `scratch`, silence as 0.
    static constexpr int32_t kMaxWindowFrames = 256;
    const float* window(int32_t row, Frame start, int32_t count, float* scratch) const
    {
        const int32_t within = static_cast<int32_t>(start & (kChunkFrames - 1));
        const float* chunk = entry(row, chunkOf(start));
        if (start >= rowStates[row].soundsFrom && within + count <= kChunkFrames &&
            chunk != nullptr)
            return chunk + within;
        if (start + count <= silentBefore && !holeWithin(start, start + count))
            return kSilentWindow;
        for (int32_t i = 0; i < count; ++i)
            scratch[i] = 0.0f;
        read(row, start, count,
             [scratch](const float* samples, int32_t first, int32_t n)
             {
                 for (int32_t i = 0; i < n; ++i)
                     scratch[first + i] = samples[i];
             });
        return scratch;
    }

private:
    static constexpr int32_t kChunkShift = LineChunkPool::kChunkShift;
    static constexpr int32_t kChunkFrames = LineChunkPool::kChunkFrames;

    struct RowState
    {
        float** chunks = nullptr; // tableSize entries, by chunk number
        Frame ownFrom = 0;        // earlier frames come from historyRow
        int32_t historyRow = -1;
        Frame soundsFrom = 0;    // max(silentBefore, ownFrom): own and sounding from here
        int64_t oldestChunk = 0; // no chunk number below it is held
    };

    static int64_t chunkOf(Frame frame) { return frame >> kChunkShift; }
    float*& entry(int32_t row, int64_t chunk) const
    {
        return rowStates[row].chunks[chunk & tableMask];
    }
    // The row's own sample at `frame`, 0 where it holds no chunk.
    float ownSample(int32_t row, Frame frame) const
    {
        const float* chunk = entry(row, chunkOf(frame));
        return chunk != nullptr ? chunk[frame & (kChunkFrames - 1)] : 0.0f;
    }
    float* chunkFor(int32_t row, int64_t chunk);
    float* stealChunk(int32_t row, int64_t chunk);
    void dropOldest(int32_t row);
    void setSilentBefore(Frame frame);
    void updateSoundsFrom();
    bool isHole(Frame frame) const;
    bool holeWithin(Frame from, Frame to) const;
    static const float kSilentWindow[kMaxWindowFrames];
    void addHole(Frame frame);
    void forgetHolesBefore(Frame frame);
    Frame deadBefore(int32_t row, int32_t rows, int32_t length) const;

    template <typename Add>
    void readOwn(int32_t row, Frame start, int32_t count, int32_t offset, const Add& add) const
    {
        while (count > 0)
        {
            const int32_t within = static_cast<int32_t>(start & (kChunkFrames - 1));
            const int32_t n = count < kChunkFrames - within ? count : kChunkFrames - within;
            if (float* chunk = entry(row, chunkOf(start)))
                add(chunk + within, offset, n);
            start += n;
            offset += n;
            count -= n;
        }
    }

    // Frames from .. to - 1 of a row, some of them silent, from another row
    // or holes; `base` is the frame of the first of the whole read.
    template <typename Add>
    void readMixed(int32_t row, Frame from, Frame to, Frame base, const Add& add) const
    {
        const RowState& state = rowStates[row];
        const Frame own = from > state.soundsFrom ? from : state.soundsFrom;
        if (own < to)
            readOwn(row, own, static_cast<int32_t>(to - own), static_cast<int32_t>(own - base),
                    add);
        const Frame end = to < state.soundsFrom ? to : state.soundsFrom;
        Frame cursor = from;
        for (int32_t h = 0; h < holeCount && cursor < end; ++h)
        {
            const Frame hole = holes[h];
            if (hole < cursor || hole >= end)
                continue;
            readOthers(row, cursor, hole, base, add);
            readOwn(row, hole, 1, static_cast<int32_t>(hole - base), add);
            cursor = hole + 1;
        }
        readOthers(row, cursor, end, base, add);
    }

    // Frames before a row's soundsFrom that are no holes: silent before
    // silentBefore, else the history row's.
    template <typename Add>
    void readOthers(int32_t row, Frame from, Frame to, Frame base, const Add& add) const
    {
        const RowState& state = rowStates[row];
        if (from < silentBefore)
            from = silentBefore;
        if (from >= to || state.historyRow < 0)
            return;
        const int32_t source = state.historyRow;
        if (from >= rowStates[source].soundsFrom)
            readOwn(source, from, static_cast<int32_t>(to - from),
                    static_cast<int32_t>(from - base), add);
        else
            readMixed(source, from, to, base, add);
    }

    LineChunkPool chunks;
    RowState* rowStates = nullptr;
    int32_t rowCount = 0;
    int64_t tableSize = 0;
    int32_t spareChunks = 1; // per row
    int64_t tableMask = 0;
    Frame writeFrame = 0;
    Frame silentBefore = 0;
    Frame holes[kMaxHoles] = {}; // ascending
    int32_t holeCount = 0;
};

} // namespace Morlune2
