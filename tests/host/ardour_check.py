"""Morlune 2 in a real host: renders impulses through the built bundle in a
headless Ardour 7 and checks that the echoes stand where the parameters put
them, in free mode and in sync mode across a tempo change of the session,
and after a command and the set switch given through the host's parameters.
In free mode the plug-in draws a pattern of its own and tells the host of it;
the echoes must stand where the host's saved parameter values put them (no
editor is open, so no meter block reaches the controller). An export that
one of Ardour's own export faults ended, or that began late, is repeated and
reported; one that ended in any other way fails the check. Last, ardour7-lua
builds a session with the plug-in and ends with os.exit while the plug-in is
loaded; it must end with status 0.

    ardour_check.py BUNDLE [PLUGIN_NAME]

Parameter values are given as Ardour shows them: normalized for continuous
parameters and switches, the list index for list parameters.
"""

import os
import struct
import sys
import time
import xml.etree.ElementTree as ET

import ardour
import echoes

RATE = 48000
# Tempo 120 from the start, 90 from beat 8 (4 s); one impulse before the
# change and one well after it, when the tempo fade and crossfade are over.
TEMPO_MAP = ["tempo:0=120", "tempo:8=90"]
IMPULSES = [(1.0, 120.0), (6.0, 90.0)]
LENGTH_S = 8.5

# The default pattern: (position, level in dB) of the sounding taps.
DEFAULT_TAPS = [(0, -9.0), (1, -6.0), (3, -12.0), (4, -3.0)]
WET_AT_HALF_MIX = 0.99999994


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def samples_of_ms(ms):
    return int(f32(f32(ms * f32(0.001)) * RATE))


FREE_DELAY_NORMALIZED = (100.0 - 5.0) / 995.0  # 100 ms in 5..1000 ms


def free_spacing(_tempo):
    return samples_of_ms(f32(f32(f32(995.0) * f32(FREE_DELAY_NORMALIZED)) + 5.0))


def eighth_note_spacing(tempo):
    # 60000 / tempo x (sixteenth 0.25 x numerator 2), as the engine computes it
    return samples_of_ms(f32(f32(60000.0 / f32(tempo)) * f32(f32(0.25) * 2.0)))



TAP_LEVEL_FIRST_ID = 17
TAP_ACTIVE_FIRST_ID = 33
NUM_TAPS = 16


def default_taps(_ports):
    return DEFAULT_TAPS


def taps_the_host_knows(ports):
    """The sounding taps as the saved session's parameter values give them:
    levels -60..0 dB, a tap on from 0.5."""
    taps = []
    for k in range(NUM_TAPS):
        if ports.get(TAP_ACTIVE_FIRST_ID + k, 0.0) >= 0.5:
            level = ports.get(TAP_LEVEL_FIRST_ID + k, 0.0)
            taps.append((k, f32(f32(f32(60.0) * f32(level)) - 60.0)))
    return taps


FREE_TIMING = [
    "param:Delay Sync=0", "param:Delay Time=%.9f" % FREE_DELAY_NORMALIZED,
    "param:Predelay Sync=0", "param:Predelay Time=0"]
THREE_TAPS_TWO_SKIPS = [
    "param:Number of Taps=%.9f" % (3 / 16.0), "param:Number of Skips=%.9f" % (2 / 16.0)]
AB_ID = 0
NUMBER_OF_TAPS_ID = 15
PASTE_ID = 61
# "Paste" is hidden, and Ardour titles it "hidden": it is named by its place
# in the host's list.
PASTE = "#55"

# name, spacing at a tempo, settings, the taps to expect from the saved
# parameter values, and values the saved session must hold.
CASES = [
    # Three taps and two skips: the plug-in draws them.
    ("free", free_spacing, FREE_TIMING + THREE_TAPS_TWO_SKIPS, taps_the_host_knows, {}),
    ("sync", eighth_note_spacing, [
        "param:Delay Sync=1", "param:Delay Numerator=0.125", "param:Delay Denominator=1",
        "param:Predelay Sync=1", "param:Predelay Numerator=0"], default_taps, {}),
    # A command and the set switch through the host's own parameters, which
    # the plug-in neither automates nor shows as read-only: "Paste" copies set A
    # onto B and makes B active, B draws three taps, "AB" goes back to A. The
    # host presses "Paste" and never releases it: the plug-in sets it back to 0.
    ("sets", free_spacing, FREE_TIMING + ["param:%s=1" % PASTE]
     + THREE_TAPS_TWO_SKIPS + ["param:AB=0"], default_taps,
     {AB_ID: 0.0, NUMBER_OF_TAPS_ID: 4 / 16.0, PASTE_ID: 0.0}),
]


def expected_echoes(spacing, taps):
    """Dry impulse, then each sounding tap at predelay + k x spacing with an
    auto predelay of one spacing, inverted."""
    result = [(0, 1.0)]
    for k, db in taps:
        gain = f32(10.0 ** f32(db * 0.05))
        result.append(((k + 1) * spacing, -gain * WET_AT_HALF_MIX))
    return result


def session_ports(host, name, plugin):
    """The plug-in's parameter values that Ardour saved with the session."""
    root = ET.parse(os.path.join(host.session_dir(name), name + ".ardour")).getroot()
    for processor in root.iter("Processor"):
        if processor.get("name") == plugin and processor.find("vst3") is not None:
            return {int(port.get("id")): float(port.get("value"))
                    for port in processor.find("vst3").iter("Port")}
    return {}


def main(bundle, plugin):
    host = ardour.Ardour(bundle)
    host.scan()
    failed = False
    for name, spacing_at, settings, taps_of, saved in CASES:
        started = time.time()
        try:
            rate, channels, log, retries = host.render(name, plugin, settings + TEMPO_MAP,
                                                       [t for t, _ in IMPULSES], LENGTH_S)
        except ardour.HostError as error:
            print("== %s\nFAIL: %s" % (name, error))
            failed = True
            continue
        print("== %s: rendered in %.1f s, %d repeated export(s)"
              % (name, time.time() - started, len(retries)))
        for number, reason in enumerate(retries, 1):
            print("  repeat %d: %s" % (number, reason))
        print("\n".join(line for line in log.splitlines() if line.startswith("param")))
        if rate != RATE or len(channels) != 2:
            print("FAIL: %d Hz, %d channels" % (rate, len(channels)))
            failed = True
            continue
        ports = session_ports(host, name, plugin)
        for port_id, value in saved.items():
            if ports.get(port_id) is None or abs(ports[port_id] - value) > 1e-6:
                print("FAIL: the session saved %s for parameter %d, not %g"
                      % (ports.get(port_id), port_id, value))
                failed = True
        taps = taps_of(ports)
        if not taps:
            print("FAIL: the host knows of no sounding tap")
            failed = True
        for impulse_s, tempo in IMPULSES:
            expected = expected_echoes(spacing_at(tempo), taps)
            window_s = expected[-1][0] / RATE + 0.2
            problems, report = echoes.check(channels, rate, impulse_s, expected, window_s)
            print("impulse at %.1f s, tempo %g:" % (impulse_s, tempo))
            print("  " + "\n  ".join(report))
            for problem in problems:
                print("  FAIL: " + problem)
            failed = failed or bool(problems)
    started = time.time()
    problem = host.exit_with_plugin("exit", plugin)
    print("== exit: ardour7-lua ended with os.exit, the plug-in in its session (%.1f s)"
          % (time.time() - started))
    if problem:
        print("FAIL: " + problem)
        failed = True
    if failed:
        print("ardour check: FAILED (sessions and renders in %s)" % host.work)
        return 1
    host.remove()
    print("ardour check: passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "Morlune 2"))
