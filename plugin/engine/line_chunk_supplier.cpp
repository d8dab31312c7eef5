#include "line_chunk_supplier.h"

#include "line_chunk_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Morlune2
{

namespace LineChunkSupplier
{

namespace
{

struct Supplier
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<LineChunkPool*> pools;
    std::thread thread;
    bool stopping = false;
    int holds = 0;

    void round()
    {
        for (LineChunkPool* pool : pools)
            pool->supply();
    }

    // With the lock held; returns with it held, the thread ended.
    void stopThread(std::unique_lock<std::mutex>& lock)
    {
        wake.wait(lock, [this] { return !stopping; });
        if (!thread.joinable())
            return;
        stopping = true;
        wake.notify_all();
        std::thread finished = std::move(thread);
        lock.unlock();
        finished.join();
        lock.lock();
        stopping = false;
        wake.notify_all();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping)
        {
            if (holds == 0)
                round();
            wake.wait_for(lock, kRoundInterval);
        }
    }
};

// Never destroyed: a process may exit with pools attached, and destroying
// the running thread's object would end it with an abort. Nor may the exit
// wait for the thread: on Windows it is gone by then.
Supplier& supplier()
{
    static Supplier* const instance = new Supplier;
    return *instance;
}

} // namespace

void attach(LineChunkPool& pool)
{
    Supplier& s = supplier();
    std::unique_lock<std::mutex> lock(s.mutex);
    // A thread that is being stopped finishes first.
    s.wake.wait(lock, [&] { return !s.stopping; });
    s.pools.push_back(&pool);
    if (!s.thread.joinable())
        s.thread = std::thread([&s] { s.run(); });
}

void detach(LineChunkPool& pool)
{
    Supplier& s = supplier();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.pools.erase(std::remove(s.pools.begin(), s.pools.end(), &pool), s.pools.end());
    if (s.pools.empty())
        s.stopThread(lock);
}

void stop()
{
    Supplier& s = supplier();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.stopThread(lock);
}

Hold::Hold()
{
    Supplier& s = supplier();
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.holds;
}

Hold::~Hold()
{
    Supplier& s = supplier();
    const std::lock_guard<std::mutex> lock(s.mutex);
    --s.holds;
}

void runRound()
{
    Supplier& s = supplier();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.round();
}

} // namespace LineChunkSupplier

} // namespace Morlune2
