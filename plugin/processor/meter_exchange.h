#pragma once

#include "meter_block.h"

#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/utility/dataexchange.h"

#include <atomic>

namespace Steinberg
{
namespace Vst
{

// Carries the processor's meter blocks to the controller.
//
// Where the host offers a data-exchange queue, the SDK's handler sends the
// blocks through it. Otherwise they wait in a ring that this object owns,
// and go to the controller as the SDK's "DataExchange" messages when the
// controller asks for them with a poll message (meter_block_poll.h). The
// controller polls from its user-interface thread whenever it has a run
// loop, whichever route the host gave it one by: the factory's host context
// or the plug frame of an open editor. The audio thread only fills ring
// slots: it never waits, allocates or sends a message, and a full ring
// leaves it without a block, as a full host queue does.
class MeterExchange
{
public:
    static constexpr uint32 kRingBlocks = 8;

    explicit MeterExchange(IAudioProcessor* processor);

    void onConnect(IConnectionPoint* peer, FUnknown* hostContext);
    void onDisconnect(IConnectionPoint* peer);
    void onActivate(const ProcessSetup& setup);
    void onDeactivate();

    // Audio thread. The block to fill, or the invalid block when the queue
    // is closed or full; the same block until it is sent or discarded.
    DataExchangeBlock getCurrentOrNewBlock();
    bool sendCurrentBlock();
    bool discardCurrentBlock();

    // User-interface thread: answers the controller's poll with the blocks
    // that wait. True when the message was the poll.
    bool onMessage(IMessage* message);

private:
    void sendWaitingBlocks();

    DataExchangeHandler hostQueue; // used only when the host offers a queue
    bool useHostQueue = false;
    IPtr<IHostApplication> hostApplication;
    IConnectionPoint* peer = nullptr;

    MeterBlock ring[kRingBlocks] = {};
    std::atomic<uint32> numWritten{0}; // advanced by the audio thread
    std::atomic<uint32> numRead{0};    // advanced by the sender
    std::atomic<bool> ringOpen{false};
    bool holdingRingBlock = false;               // audio thread
    std::atomic_flag sending = ATOMIC_FLAG_INIT; // one sender at a time
};

} // namespace Vst
} // namespace Steinberg
