"""Renders impulses through a VST 3 plug-in in a headless Ardour 7.

The Ardour tools run on the built-in dummy audio backend, in a private
configuration and cache folder. They never scan plug-ins themselves: they read
the cache that Ardour's VST 3 scanner writes, so the bundle is scanned first.
Exports run under gdb, which reports the threads of one that faults or stalls.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import export_faults
import put_impulses
import wav

HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LIB = "/usr/lib/ardour7"
EXPORT_TRIES = 6
EXPORT_TIMEOUT_S = 60
# Time for gdb to report the threads of an export it stopped.
REPORT_TIMEOUT_S = 60


class HostError(Exception):
    pass


class Ardour:
    def __init__(self, bundle, work_dir=None):
        self.bundle = os.path.abspath(bundle)
        self.work = work_dir or tempfile.mkdtemp(prefix="ardour-check-")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.work, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "VST3_PATH": os.path.dirname(self.bundle),
        })
        os.makedirs(self.env["HOME"], exist_ok=True)

    def remove(self):
        """Removes the sessions, renders and Ardour's configuration and cache."""
        shutil.rmtree(self.work, ignore_errors=True)

    def _run(self, what, cmd, timeout):
        try:
            done = subprocess.run(cmd, env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, "%s: no end after %d s" % (what, timeout)
        out = done.stdout.decode("utf-8", "replace")
        if done.returncode != 0:
            return None, "%s failed (exit %d):\n%s" % (what, done.returncode, out)
        return out, None

    def scan(self):
        # The scanner stamps its cache with whole seconds, and Ardour takes a
        # cache as stale unless it is newer than the module: scan only once
        # the second of the newest file of the bundle has passed.
        newest = max(os.stat(os.path.join(folder, name)).st_mtime
                     for folder, dirs, files in os.walk(self.bundle) for name in dirs + files)
        wait = int(newest) + 1.05 - time.time()
        if wait > 0:
            time.sleep(wait)
        env_lib = dict(self.env, LD_LIBRARY_PATH=ARDOUR_LIB)
        done = subprocess.run([ARDOUR_LIB + "/ardour-vst3-scanner", "-f", self.bundle],
                              env=env_lib, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=120)
        out = done.stdout.decode("utf-8", "replace")
        if done.returncode != 0 or "Found Plugin" not in out:
            raise HostError("scanner did not take %s:\n%s" % (self.bundle, out))
        return out

    def render(self, name, plugin, settings, impulses_s, length_s):
        """Renders a session whose track holds impulses at impulses_s and runs
        the plug-in with settings ("param:TITLE=VALUE", "tempo:BEAT=BPM").
        Returns (rate, channels, log, retries): retries tells, one line per
        failed export, why it was repeated."""
        session = self.session_dir(name)
        out, err = self._run("ardour7-lua", ["ardour7-lua", os.path.join(HERE, "make_session.lua"),
                                             session, name, plugin] + list(settings), 300)
        if err:
            raise HostError(err)
        put_impulses.main(session, name, length_s, impulses_s)

        target = os.path.join(self.work, name + ".wav")
        retries = []
        # Ardour's own export now and then aborts or stalls, with or without a
        # plug-in in the session, or begins late; such an export is repeated
        # and the caller is told of each repeat. Any other failure ends the
        # render.
        for _ in range(EXPORT_TRIES):
            if os.path.exists(target):
                os.remove(target)
            failure = self._export(target, session, name)
            if failure is None:
                rate, channels = wav.read_float(target)
                late = _samples_late(channels, round(impulses_s[0] * rate))
                if not late:
                    return rate, channels, out, retries
                # No plug-in sends an impulse out before it came in: Ardour
                # began to take the master's output that much after the
                # session's start.
                retries.append("Ardour's export began %d samples late (its first impulse early)"
                               % late)
                continue
            why, ardours_fault = failure
            if ardours_fault is None:
                raise HostError("ardour7-export " + why)
            retries.append("%s (%s)" % (ardours_fault, why.splitlines()[0]))
        raise HostError("ardour7-export failed %d times:\n%s" % (EXPORT_TRIES, "\n".join(retries)))

    def exit_with_plugin(self, name, plugin):
        """Builds a session with the plug-in and ends ardour7-lua with os.exit
        while the plug-in is loaded and processing. Returns None when the
        tool ended with status 0 after saving, else what went wrong."""
        out, err = self._run("ardour7-lua", ["ardour7-lua", os.path.join(HERE, "make_session.lua"),
                                             self.session_dir(name), name, plugin, "exit"], 300)
        if err:
            return err
        if "session saved" not in out:
            return "ardour7-lua ended before it saved the session:\n" + out
        return None

    def _export(self, target, session, name):
        """Exports the session under gdb. Returns None when the export wrote
        its file, else (why, ardours_fault): ardours_fault names the fault of
        Ardour's own that ended it, and is None for any other ending."""
        # The tool is a shell script that sets Ardour's paths and then runs
        # the program; gdb follows the shell into it.
        cmd = ["gdb", "-q", "-batch", "-nx", "-ex", "set pagination off", "-ex", "run",
               "-x", os.path.join(HERE, "gdb_threads.py"), "--args", "/bin/sh",
               shutil.which("ardour7-export"), "-b", "float", "-o", target, session, name]
        gdb = subprocess.Popen(cmd, env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
        stopped = False
        try:
            report, _ = gdb.communicate(timeout=EXPORT_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            stopped = True
            gdb.send_signal(signal.SIGINT)  # gdb stops the export and reports
            try:
                report, _ = gdb.communicate(timeout=REPORT_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                os.killpg(gdb.pid, signal.SIGKILL)
                report, _ = gdb.communicate()
        report = report.decode("utf-8", "replace")
        ending = export_faults.read(report)
        if ending.exited_cleanly() and os.path.exists(target):
            return None
        ardours_fault = export_faults.ardours_own_fault(ending, self.bundle, ARDOUR_LIB, stopped)
        why = export_faults.describe(ending, stopped)
        if ardours_fault is None:
            why += "\n" + _last_lines(report.split("ENDED")[0], 6)
        return why, ardours_fault

    def session_dir(self, name):
        return os.path.join(self.work, name)


def _samples_late(channels, first_impulse, most=1024):
    """How many samples early the render holds the first impulse, when the
    first sound in it is an impulse up to most samples before its place;
    else 0."""
    first = min((next((i for i, v in enumerate(c) if abs(v) > 1e-4), len(c)) for c in channels),
                default=0)
    early = first_impulse - first
    if 0 < early <= most and any(abs(c[first]) > 0.5 for c in channels if first < len(c)):
        return early
    return 0


def _last_lines(text, count=2):
    """The first line of a failure and the last ones of the output it holds."""
    lines = [line for line in text.splitlines() if line.strip()]
    if len(lines) <= count + 1:
        return " / ".join(lines)
    return " / ".join([lines[0], "..."] + lines[-count:])
