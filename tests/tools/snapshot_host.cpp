// Shows the built module's editor as a user sees it while audio runs: the
// module in the live host, pink-ish noise at a moderate level through the
// processor, the editor open on the X display of DISPLAY. Once the editor is
// drawn, its meters, tap bar and maximum-delay read-out show what the
// processor sent and the meters have had a second more to move, it prints the
// editor view's window id and goes on running until SIGTERM or SIGINT.
//
// Fails (status 1) when the editor does not open or its displays do not come
// alive; a meter at the top, which reads as a clipping plug-in, counts as not
// alive.

#include "live_host.h"

#include "param_ids.h"

#include <chrono>
#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;
using namespace Morlune2;

namespace
{

constexpr float kInputLevel = 0.35f; // noise peaks near -10 dB, its RMS level near -20 dB
constexpr double kMeterTop = 0.95;   // -3 dB on the meters' 60 dB scale

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

bool metersPlausible(LiveHost& host)
{
    for (int32_t id : {kInputLId, kInputRId, kOutputLId, kOutputRId})
    {
        const double meter = host.controllerValue(id);
        if (meter <= 0.0 || meter >= kMeterTop)
            return false;
    }
    return true;
}

bool tapBarShown(LiveHost& host)
{
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        if (host.controllerValue(kTapLevelEzFirstId + k) > 0.0)
            return true;
    return false;
}

bool displaysLive(LiveHost& host)
{
    return metersPlausible(host) && tapBarShown(host) &&
           host.controllerValue(kMaxDelayTimeId) > 0.0 && host.editorDrawn();
}

int fail(const char* what)
{
    std::fprintf(stderr, "snapshot_host: %s\n", what);
    return 1;
}

} // namespace

int main()
{
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    LiveHostOptions options;
    options.noiseInput = true;
    LiveHost host(options);
    if (!host.error().empty())
        return fail(host.error().c_str());
    host.setInputLevel(kInputLevel);
    host.startAudio();
    if (!host.openEditor())
        return fail("the editor did not open");

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!displaysLive(host))
    {
        if (std::chrono::steady_clock::now() > deadline || stopRequested)
            return fail("the editor's displays did not come alive");
        host.runFor(50ms);
    }
    host.runFor(1s);
    if (!metersPlausible(host))
        return fail("a meter left the plausible range");
    const unsigned long window = host.editorWindow();
    if (window == 0)
        return fail("no editor window");
    std::printf("0x%lx\n", window);
    std::fflush(stdout);

    while (!stopRequested)
        host.runFor(20ms);
    return 0;
}
