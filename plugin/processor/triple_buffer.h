#pragma once

#include <atomic>
#include <cstdint>

// Hands the newest value of T from one writer thread to one reader thread
// without a lock and without either side ever waiting. The writer fills
// back() and publishes it; the reader takes the newest published value, if
// any came since its last take, into front(). Values published between two
// takes are dropped whole: the reader never sees a mix of two values.
//
// Three slots: the writer owns one, the reader owns one, and the third is
// swapped atomically between them together with a "fresh" bit.
template <typename T> class TripleBuffer
{
public:
    T& back() { return slots[backIndex]; }

    void publish()
    {
        backIndex = middle.exchange(backIndex | kFresh, std::memory_order_acq_rel) & kIndexMask;
    }

    // True when a value published since the last take is now in front().
    bool take()
    {
        if ((middle.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        frontIndex = middle.exchange(frontIndex, std::memory_order_acq_rel) & kIndexMask;
        return true;
    }

    const T& front() const { return slots[frontIndex]; }

private:
    static constexpr uint8_t kFresh = 4;
    static constexpr uint8_t kIndexMask = 3;
    static_assert(std::atomic<uint8_t>::is_always_lock_free, "");

    T slots[3]{};
    uint8_t backIndex = 0;
    uint8_t frontIndex = 1;
    std::atomic<uint8_t> middle{2};
};
