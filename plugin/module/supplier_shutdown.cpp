// The module's exit, which a host calls before it unloads the library, ends
// the delay lines' supplier thread, even for instances still alive: no code
// of the module may run once the library is gone.

#include "line_chunk_supplier.h"

#include "public.sdk/source/main/moduleinit.h"

namespace
{

const Steinberg::ModuleTerminator stopLineChunkSupplier([]
                                                        { Morlune2::LineChunkSupplier::stop(); });

} // namespace
