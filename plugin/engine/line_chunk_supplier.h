#pragma once

namespace Morlune2
{

class LineChunkPool;

// One background thread for every live LineChunkPool of the process: every
// two milliseconds it lets each pool supply its spares and free what came
// back. It runs while at least one pool is attached.
namespace LineChunkSupplier
{

void attach(LineChunkPool& pool);
// Once it returns, the thread no longer touches the pool.
void detach(LineChunkPool& pool);

} // namespace LineChunkSupplier

} // namespace Morlune2
