#include "delay_lines.h"

#include <new>

namespace Morlune2
{

namespace
{

int64_t tableSizeFor(int32_t maxLength)
{
    // A full line, with the frames a run writes ahead, spans at most
    // ceil(maxLength / kChunkFrames) + 2 chunks; one more keeps the chunk
    // being written apart from the oldest one still read.
    const int64_t chunks = (static_cast<int64_t>(maxLength) + LineChunkPool::kChunkFrames - 1) >>
                           LineChunkPool::kChunkShift;
    const int64_t spanned = chunks + 3;
    int64_t size = 1;
    while (size < spanned)
        size <<= 1;
    return size;
}

} // namespace

const float DelayLines::kSilentWindow[DelayLines::kMaxWindowFrames] = {};

DelayLines::~DelayLines()
{
    for (int32_t row = 0; row < rowCount; ++row)
    {
        while (rowStates[row].oldestChunk <= chunkOf(writeFrame))
            dropOldest(row);
        delete[] rowStates[row].chunks;
    }
    delete[] rowStates;
}

bool DelayLines::reserve(int32_t rows, int32_t maxLength, int32_t spareFrames)
{
    const int64_t size = tableSizeFor(maxLength);
    const int64_t newSize = size > tableSize ? size : tableSize;
    const int32_t newCount = rows > rowCount ? rows : rowCount;
    // One chunk more than the frames need: the one being written.
    const int32_t spares =
        (spareFrames > 0 ? (spareFrames + kChunkFrames - 1) >> kChunkShift : 0) + 1;
    if (!chunks.reserve(static_cast<int32_t>(newCount * (newSize + spares))))
        return false;
    spareChunks = spares;
    if (newSize == tableSize && newCount == rowCount)
        return true;
    RowState* states = new (std::nothrow) RowState[static_cast<size_t>(newCount)];
    if (states == nullptr)
        return false;
    for (int32_t row = 0; row < newCount; ++row)
    {
        states[row].chunks = new (std::nothrow) float*[static_cast<size_t>(newSize)]();
        if (states[row].chunks == nullptr)
        {
            for (int32_t r = 0; r <= row; ++r)
                delete[] states[r].chunks;
            delete[] states;
            return false;
        }
    }
    // Every chunk keeps its number; only its place in the table may move.
    const int64_t newMask = newSize - 1;
    for (int32_t row = 0; row < rowCount; ++row)
    {
        RowState& state = states[row];
        const RowState& old = rowStates[row];
        float** table = state.chunks;
        state = old;
        state.chunks = table;
        for (int64_t chunk = old.oldestChunk; chunk <= chunkOf(writeFrame); ++chunk)
            table[chunk & newMask] = old.chunks[chunk & tableMask];
        delete[] old.chunks;
    }
    for (int32_t row = rowCount; row < newCount; ++row)
    {
        states[row].ownFrom = writeFrame;
        states[row].oldestChunk = chunkOf(writeFrame);
    }
    delete[] rowStates;
    rowStates = states;
    rowCount = newCount;
    tableSize = newSize;
    tableMask = newMask;
    updateSoundsFrom();
    return true;
}

int32_t DelayLines::maxLength() const
{
    const int64_t length = tableSize > 3 ? (tableSize - 3) << kChunkShift : 0;
    return length < INT32_MAX ? static_cast<int32_t>(length) : INT32_MAX;
}

float* DelayLines::chunkFor(int32_t row, int64_t chunk)
{
    RowState& state = rowStates[row];
    // Chunks the recycler has not reached yet but the table needs again.
    while (state.oldestChunk + tableSize <= chunk)
        dropOldest(row);
    if (chunk < state.oldestChunk)
        state.oldestChunk = chunk;
    float*& slot = entry(row, chunk);
    if (slot == nullptr)
        slot = chunks.take();
    if (slot == nullptr)
        slot = stealChunk(row, chunk);
    return slot;
}

// No chunk to be had: the oldest one held, of this row or another, is taken,
// and every sample up to its end reads as silence from now on.
float* DelayLines::stealChunk(int32_t row, int64_t chunk)
{
    for (int32_t pass = 0; pass < rowCount; ++pass)
    {
        const int32_t victim = (row + pass) % rowCount;
        RowState& state = rowStates[victim];
        for (int64_t c = state.oldestChunk; c < chunk; ++c)
        {
            float*& slot = entry(victim, c);
            if (slot == nullptr)
                continue;
            float* taken = slot;
            slot = nullptr;
            setSilentBefore((c + 1) * kChunkFrames);
            forgetHolesBefore(silentBefore);
            return taken;
        }
    }
    // Nothing held anywhere: what this chunk would hold reads as silence.
    setSilentBefore((chunk + 1) * kChunkFrames);
    forgetHolesBefore(silentBefore);
    return nullptr;
}

void DelayLines::dropOldest(int32_t row)
{
    RowState& state = rowStates[row];
    float*& slot = entry(row, state.oldestChunk);
    if (slot != nullptr)
    {
        chunks.give(slot);
        slot = nullptr;
    }
    ++state.oldestChunk;
}

void DelayLines::write(int32_t rows, const float* const* inputs, int32_t firstFrame, int32_t count)
{
    for (int32_t row = 0; row < rows; ++row)
    {
        const float* input = inputs[row] + firstFrame;
        Frame frame = writeFrame;
        for (int32_t done = 0; done < count;)
        {
            const int32_t within = static_cast<int32_t>(frame & (kChunkFrames - 1));
            const int32_t n =
                count - done < kChunkFrames - within ? count - done : kChunkFrames - within;
            float* chunk = chunkFor(row, chunkOf(frame));
            if (chunk != nullptr)
                for (int32_t i = 0; i < n; ++i)
                    chunk[within + i] = input[done + i];
            done += n;
            frame += n;
        }
    }
}

void DelayLines::holdWrite(int32_t rows, const float* const* inputs, int32_t frame, int32_t length)
{
    const Frame oldest = writeFrame - length;
    bool ownEverywhere = oldest >= silentBefore;
    for (int32_t row = 0; row < rows; ++row)
    {
        const float sample = inputs[row][frame];
        for (const Frame at : {writeFrame, oldest})
            if (float* chunk = chunkFor(row, chunkOf(at)))
                chunk[at & (kChunkFrames - 1)] = sample;
        ownEverywhere = ownEverywhere && oldest >= rowStates[row].ownFrom;
    }
    if (!ownEverywhere)
        addHole(oldest);
}

void DelayLines::advance(int32_t count, int32_t length)
{
    writeFrame += count;
    forgetHolesBefore(writeFrame - length);
}

void DelayLines::silenceAll()
{
    holeCount = 0;
    setSilentBefore(writeFrame);
}

void DelayLines::setSilentBefore(Frame frame)
{
    if (frame > silentBefore)
        silentBefore = frame;
    updateSoundsFrom();
}

void DelayLines::updateSoundsFrom()
{
    for (int32_t row = 0; row < rowCount; ++row)
    {
        RowState& state = rowStates[row];
        state.soundsFrom = state.ownFrom > silentBefore ? state.ownFrom : silentBefore;
    }
}

bool DelayLines::isHole(Frame frame) const
{
    for (int32_t h = 0; h < holeCount; ++h)
        if (holes[h] == frame)
            return true;
    return false;
}

bool DelayLines::holeWithin(Frame from, Frame to) const
{
    for (int32_t h = 0; h < holeCount; ++h)
        if (holes[h] >= from && holes[h] < to)
            return true;
    return false;
}

void DelayLines::addHole(Frame frame)
{
    if (isHole(frame) || holeCount == kMaxHoles)
        return; // beyond kMaxHoles the oldest overwritten sample stays silent
    int32_t at = holeCount++;
    for (; at > 0 && holes[at - 1] > frame; --at)
        holes[at] = holes[at - 1];
    holes[at] = frame;
}

void DelayLines::forgetHolesBefore(Frame frame)
{
    int32_t gone = 0;
    while (gone < holeCount && holes[gone] < frame)
        ++gone;
    if (gone == 0)
        return;
    for (int32_t h = gone; h < holeCount; ++h)
        holes[h - gone] = holes[h];
    holeCount -= gone;
}

void DelayLines::fadeOldest(int32_t rows, int32_t oldLength, const float* ramp, int32_t count)
{
    const Frame oldest = writeFrame - oldLength;
    // Holes left behind by a shorter line since are out of it for good.
    forgetHolesBefore(oldest);
    if (count >= 1 && oldLength > 0)
    {
        for (int32_t first = 0; first < count; first += oldLength)
        {
            const int32_t n = count - first < oldLength ? count - first : oldLength;
            const float* gains = ramp + first;
            for (int32_t row = 0; row < rows; ++row)
            {
                // Own samples that sound are faded here; those read from the
                // history row are faded with that row.
                const Frame sounds = rowStates[row].soundsFrom;
                const Frame from = oldest > sounds ? oldest : sounds;
                if (from < oldest + n)
                    readOwn(row, from, static_cast<int32_t>(oldest + n - from),
                            static_cast<int32_t>(from - oldest),
                            [&](float* samples, int32_t i, int32_t length)
                            {
                                for (int32_t k = 0; k < length; ++k)
                                    samples[k] *= gains[i + k];
                            });
                const Frame end = from < oldest + n ? from : oldest + n;
                for (int32_t h = 0; h < holeCount; ++h)
                    if (holes[h] >= oldest && holes[h] < end)
                        readOwn(row, holes[h], 1, 0,
                                [&](float* sample, int32_t, int32_t)
                                { sample[0] *= gains[holes[h] - oldest]; });
            }
        }
    }
    setSilentBefore(oldest);
}

void DelayLines::setRows(int32_t oldRows, int32_t newRows, int32_t oldLength)
{
    if (newRows <= oldRows)
        return; // the rows left go back to the pool as the recycler reaches them
    if (oldRows == 0 || oldLength == 0)
        silenceAll();
    for (int32_t row = oldRows; row < newRows; ++row)
    {
        RowState& state = rowStates[row];
        state.ownFrom = writeFrame;
        state.historyRow = oldRows > 0 ? row % oldRows : -1;
        // Every row reads a hole from its own storage: the new row's holds
        // what its history row holds there. The samples are read first, as
        // taking a chunk may take one of the history row's.
        const int32_t count = holeCount;
        Frame frames[kMaxHoles];
        float samples[kMaxHoles];
        for (int32_t h = 0; h < count; ++h)
        {
            frames[h] = holes[h];
            samples[h] = ownSample(state.historyRow, holes[h]);
        }
        for (int32_t h = 0; h < count; ++h)
            if (float* chunk = chunkFor(row, chunkOf(frames[h])))
                chunk[frames[h] & (kChunkFrames - 1)] = samples[h];
    }
    updateSoundsFrom();
}

DelayLines::Frame DelayLines::deadBefore(int32_t row, int32_t rows, int32_t length) const
{
    if (row >= rows)
        return writeFrame + 1; // a row out of use: every chunk up to the one being written
    // Before the line's start nothing is read; before soundsFrom only holes
    // are read from this row's own storage.
    Frame dead = rowStates[row].soundsFrom;
    if (holeCount > 0 && holes[0] < dead)
        dead = holes[0];
    const Frame lineStart = writeFrame - length;
    return dead > lineStart ? dead : lineStart;
}

void DelayLines::recycle(int32_t rows, int32_t length, int32_t newFrames)
{
    // A hole the line has shortened past is out of it for good.
    forgetHolesBefore(writeFrame - length);
    // What the pool keeps is set first, so that chunks a shorter line hands
    // back leave the engine instead of staying as spares.
    const int64_t lineChunks = (static_cast<int64_t>(length) >> kChunkShift) + 2;
    chunks.setWanted(static_cast<int32_t>(rows * (lineChunks + spareChunks)));
    // Enough steps to keep up with the chunks the block has written.
    const int32_t steps = 4 + 2 * (newFrames >> kChunkShift);
    for (int32_t row = 0; row < rowCount; ++row)
    {
        RowState& state = rowStates[row];
        const int64_t firstLive = chunkOf(deadBefore(row, rows, length));
        for (int32_t step = 0; step < steps && state.oldestChunk < firstLive; ++step)
            dropOldest(row);
    }
}

float DelayLines::sampleAt(int32_t row, Frame frame) const
{
    float sample = 0.0f;
    read(row, frame, 1, [&](const float* samples, int32_t, int32_t) { sample = samples[0]; });
    return sample;
}

} // namespace Morlune2
