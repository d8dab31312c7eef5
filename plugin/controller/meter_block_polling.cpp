#include "meter_block_polling.h"

#include <utility>

namespace MyCompanyName
{

MeterBlockPolling::MeterBlockPolling(std::function<void()> poll) : poll(std::move(poll)) {}

MeterBlockPolling::~MeterBlockPolling()
{
    stop();
}

void MeterBlockPolling::start()
{
    // The timer starts with one reference, the caller's.
    if (!platformTimer)
        platformTimer = Steinberg::owned(Steinberg::Timer::create(this, kIntervalMs));
}

void MeterBlockPolling::stop()
{
    if (platformTimer)
        platformTimer->stop();
    platformTimer = nullptr;
    if (editorTimer)
        editorTimer->stop();
    editorTimer = nullptr;
    numOpenEditors = 0;
}

void MeterBlockPolling::editorOpened()
{
    ++numOpenEditors;
    if (!platformTimer && !editorTimer)
        editorTimer = VSTGUI::makeOwned<VSTGUI::CVSTGUITimer>(
            [this](VSTGUI::CVSTGUITimer*) { poll(); }, kIntervalMs, true);
}

void MeterBlockPolling::editorClosed()
{
    if (numOpenEditors > 0 && --numOpenEditors > 0)
        return;
    // Before the editor's frame closes: its run loop still knows the timer.
    if (editorTimer)
        editorTimer->stop();
    editorTimer = nullptr;
}

void MeterBlockPolling::onTimer(Steinberg::Timer* /*timer*/)
{
    poll();
}

} // namespace MyCompanyName
