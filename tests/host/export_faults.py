"""Tells how an export under gdb ended, from what gdb_threads.py printed, and
whether it was one of the two faults of Ardour 7's own export that end an
export with or without a plug-in in the session:

- its export graph or export channels, when freed, find the heap corrupted
  and glibc aborts;
- its butler waits for good on the export's start, while the engine goes on
  with ordinary cycles.

An export the plug-in had a part in is neither: one whose faulting thread
ran code of the plug-in, or whose stall finds Ardour inside a call to the
plug-in.
"""

import os


class Ending:
    def __init__(self, how, signal=None, thread=None, code=None):
        self.how = how          # "exit", "signal" or "unknown"
        self.signal = signal
        self.thread = thread
        self.code = code
        self.threads = {}

    def exited_cleanly(self):
        return self.how == "exit" and self.code == 0


def read(report):
    """The Ending in the report; threads maps a thread's number to its name
    and its frames (file, function), newest first."""
    ending = Ending("unknown")
    current = None
    for line in report.splitlines():
        if line.startswith("ENDED exit "):
            code = line.split()[2]
            ending = Ending("exit", code=int(code) if code.lstrip("-").isdigit() else None)
        elif line.startswith("ENDED signal "):
            _, _, signal, thread = line.split()
            ending = Ending("signal", signal=signal, thread=int(thread))
        elif line.startswith("THREAD "):
            _, number, *name = line.split(" ")
            current = ending.threads[int(number)] = (" ".join(name), [])
        elif line.startswith("FRAME ") and current is not None:
            where, _, function = line[len("FRAME "):].partition(" | ")
            current[1].append((where, function))
    return ending


def ardours_own_fault(ending, bundle, ardour_lib, stopped_by_deadline):
    """Names the fault of Ardour's own that ended the export, or None;
    ardour_lib is the folder of Ardour's libraries."""
    bundle = os.path.realpath(bundle) + "/"

    def in_plugin(where):
        return os.path.realpath(where).startswith(bundle)

    def in_ardour(where):
        return where.startswith(ardour_lib.rstrip("/") + "/")

    if ending.how != "signal":
        return None
    if stopped_by_deadline:
        for _, frames in ending.threads.values():
            plugin_at = [i for i, (where, _) in enumerate(frames) if in_plugin(where)]
            if plugin_at and any(in_ardour(where) for where, _ in frames[plugin_at[0]:]):
                return None
        for _, frames in ending.threads.values():
            if any("Session::butler_transport_work" in function for _, function in frames):
                return "the export stalled with Ardour's butler waiting on its start"
        return None
    _, frames = ending.threads.get(ending.thread, ("", []))
    if any(in_plugin(where) for where, _ in frames):
        return None
    aborted_by_malloc = any(function == "malloc_printerr" for _, function in frames)
    in_export = any(in_ardour(where) and "Export" in function for where, function in frames)
    if ending.signal == "SIGABRT" and aborted_by_malloc and in_export:
        return "Ardour's export found the heap corrupted when it freed its graph or channels"
    return None


def describe(ending, stopped_by_deadline, limit=12):
    """The ending, with the frames of the thread it concerns, for a report."""
    if ending.how == "exit":
        return "exited with code %s" % ending.code
    if ending.how == "unknown":
        return "ended without a report from gdb"
    if stopped_by_deadline:
        head = "stopped after its deadline"
        shown = list(ending.threads.values())
    else:
        head = "%s in thread %d" % (ending.signal, ending.thread)
        shown = [ending.threads.get(ending.thread, ("?", []))]
    lines = [head]
    for name, frames in shown:
        lines.append("  thread %s:" % name)
        lines.extend("    %s | %s" % frame for frame in frames[:limit])
    return "\n".join(lines)
