#pragma once

// Where the host offers no data-exchange queue, the processor keeps its meter
// blocks until the controller asks for them with a message of this id, sent
// from the controller's user-interface thread. The processor answers with one
// "DataExchange" message per block, in the form the SDK's data-exchange
// receiver reads.
inline constexpr const char* kMeterBlockPollMessageId = "MeterBlockPoll";
