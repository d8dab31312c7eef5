#pragma once

#include <chrono>

namespace Morlune2
{

class LineChunkPool;

// One background thread for every live LineChunkPool of the process: every
// kRoundInterval it lets each pool supply its spares and free what came
// back. It runs while at least one pool is attached, until stop.
namespace LineChunkSupplier
{

constexpr std::chrono::milliseconds kRoundInterval{2};
// What the pools count on, however busy the machine: a round at least this
// often. Their spares cover what the lines write in between.
constexpr std::chrono::milliseconds kLongestGap{50};

void attach(LineChunkPool& pool);
// Once it returns, the thread no longer touches the pool.
void detach(LineChunkPool& pool);
// Once it returns, the thread has ended, even with pools attached; they go
// unsupplied until the next attach starts it again.
void stop();

// For tests: while a Hold lives the thread runs no round, and each call of
// runRound runs one where it is called.
class Hold
{
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};
void runRound();

} // namespace LineChunkSupplier

} // namespace Morlune2
