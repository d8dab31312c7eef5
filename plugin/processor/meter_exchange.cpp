/*
 * Routes the processor's meter blocks to the controller by one of two paths, chosen in onConnect:
 * the SDK's DataExchangeHandler when the host context offers IDataExchangeHandler, or else an
 * eight-slot ring owned here. On the audio thread getCurrentOrNewBlock hands out a block, which
 * the caller fills and then passes to sendCurrentBlock or discardCurrentBlock. On the
 * user-interface thread onMessage answers a poll by copying every waiting slot into a
 * "DataExchange" message. numWritten and numRead are free-running counters, and their difference
 * is the number of waiting blocks.
 */
#include "meter_exchange.h"

#include "meter_block_poll.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <cstring>

namespace Steinberg
{
namespace Vst
{

namespace
{

// A null pointer with the invalid id tells the audio thread there is no block to fill this time.
constexpr DataExchangeBlock kInvalidBlock{nullptr, 0, InvalidDataExchangeBlockID};
constexpr DataExchangeUserContextID kUserContextId = 0;

// The SDK receiver's message form of one block.
constexpr const char* kDataExchangeMessageId = "DataExchange";
constexpr const char* kDataKey = "Data";
constexpr const char* kUserContextIdKey = "UserContextID";

} // namespace

MeterExchange::MeterExchange(IAudioProcessor* processor)
    : hostQueue(processor,
                [](DataExchangeHandler::Config& config, const ProcessSetup& /*setup*/)
                {
                    // Host blocks hold one MeterBlock each, and they use the same user context id
                    // that the ring's messages carry.
                    config.blockSize = sizeof(MeterBlock);
                    config.numBlocks = 1;
                    config.alignment = 0;
                    config.userContextID = kUserContextId;
                    return true;
                })
{
}

void MeterExchange::onConnect(IConnectionPoint* other, FUnknown* hostContext)
{
    peer = other;
    hostApplication = U::cast<IHostApplication>(hostContext);
    // The presence of IDataExchangeHandler alone fixes the route for the whole connection.
    useHostQueue = static_cast<bool>(U::cast<IDataExchangeHandler>(hostContext));
    if (useHostQueue)
        hostQueue.onConnect(other, hostContext);
}

void MeterExchange::onDisconnect(IConnectionPoint* other)
{
    if (useHostQueue)
        hostQueue.onDisconnect(other);
    // The ring is closed before peer is dropped, so the audio thread stops taking slots that
    // nobody will send.
    ringOpen.store(false, std::memory_order_release);
    peer = nullptr;
    hostApplication = nullptr;
}

void MeterExchange::onActivate(const ProcessSetup& setup)
{
    if (useHostQueue)
        hostQueue.onActivate(setup);
    else
        ringOpen.store(peer && hostApplication, std::memory_order_release);
}

void MeterExchange::onDeactivate()
{
    if (useHostQueue)
        hostQueue.onDeactivate();
    ringOpen.store(false, std::memory_order_release);
}

DataExchangeBlock MeterExchange::getCurrentOrNewBlock()
{
    if (useHostQueue)
        return hostQueue.getCurrentOrNewBlock();
    if (!ringOpen.load(std::memory_order_acquire))
        return kInvalidBlock;
    const uint32 written = numWritten.load(std::memory_order_relaxed);
    if (!holdingRingBlock)
    {
        // Unsigned subtraction keeps the count right across wraparound. With written 9 and read 1
        // the result is 8, so the ring is full.
        if (written - numRead.load(std::memory_order_acquire) >= kRingBlocks)
            return kInvalidBlock;
        // While a block is held, later calls return the same slot without checking again.
        holdingRingBlock = true;
    }
    // The slot index also serves as the block id.
    const uint32 slot = written % kRingBlocks;
    return {&ring[slot], static_cast<uint32>(sizeof(MeterBlock)), slot};
}

bool MeterExchange::sendCurrentBlock()
{
    if (useHostQueue)
        return hostQueue.sendCurrentBlock();
    if (!holdingRingBlock)
        return true;
    holdingRingBlock = false;
    // The release store publishes the filled slot to the sender, which reads numWritten with
    // acquire.
    numWritten.store(numWritten.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
}

bool MeterExchange::discardCurrentBlock()
{
    if (useHostQueue)
        return hostQueue.discardCurrentBlock();
    // numWritten is not advanced, so the next block reuses the same slot.
    holdingRingBlock = false;
    return true;
}

bool MeterExchange::onMessage(IMessage* message)
{
    const char* id = message ? message->getMessageID() : nullptr;
    if (!id || std::strcmp(id, kMeterBlockPollMessageId) != 0)
        return false;
    sendWaitingBlocks();
    return true;
}

void MeterExchange::sendWaitingBlocks()
{
    // test_and_set admits one drainer at a time; a concurrent caller returns at once.
    if (!peer || !hostApplication || sending.test_and_set(std::memory_order_acquire))
        return;
    uint32 read = numRead.load(std::memory_order_relaxed);
    const uint32 written = numWritten.load(std::memory_order_acquire);
    for (; read != written; ++read)
    {
        // The message keeps a copy: the slot is free again at once.
        IPtr<IMessage> message = owned(allocateMessage(hostApplication));
        IAttributeList* attributes = message ? message->getAttributes() : nullptr;
        // If allocation fails, the loop stops; unsent blocks wait for the next poll.
        if (!attributes)
            break;
        message->setMessageID(kDataExchangeMessageId);
        attributes->setInt(kUserContextIdKey, kUserContextId);
        attributes->setBinary(kDataKey, &ring[read % kRingBlocks], sizeof(MeterBlock));
        // numRead advances once the slot has been copied, so the audio thread may reuse the slot
        // while the controller handles the message.
        numRead.store(read + 1, std::memory_order_release);
        peer->notify(message);
    }
    sending.clear(std::memory_order_release);
}

} // namespace Vst
} // namespace Steinberg
