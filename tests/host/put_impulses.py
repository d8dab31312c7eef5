"""Puts unit impulses on the first audio track of a saved Ardour 7 session.

    put_impulses.py SESSION_DIR NAME LENGTH_S TIME_S [TIME_S]...

Writes a mono 32-bit float file with an impulse of 1.0 at each TIME_S into the
session's audio folder, adds it as a region from 0 to LENGTH_S seconds on the
track's playlist, and sets the session range to the same span (the range that
ardour7-export renders). The Lua session tool cannot import audio, so this
edits the session file the way Ardour itself writes it.
"""

import os
import sys
import xml.etree.ElementTree as ET

import wav

SUPERCLOCK_PER_SECOND = 282240000  # Ardour 7's superclock_ticks_per_second


def superclock(samples, rate):
    return "a%d" % (samples * SUPERCLOCK_PER_SECOND // rate)


def main(session_dir, name, length_s, times_s):
    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    rate = int(root.get("sample-rate"))
    frames = int(length_s * rate)

    samples = [0.0] * frames
    for t in times_s:
        samples[int(t * rate)] = 1.0
    folder = os.path.join(session_dir, "interchange", os.path.basename(session_dir), "audiofiles")
    os.makedirs(folder, exist_ok=True)
    wav.write_float_mono(os.path.join(folder, "impulses.wav"), rate, samples)

    next_id = int(root.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    source_id = new_id()
    ET.SubElement(root.find("Sources"), "Source", {
        "name": "impulses.wav", "type": "audio", "flags": "", "id": source_id,
        "captured-for": "", "take-id": "", "channel": "0", "origin": "",
        "natural-position": "a0"})

    length = superclock(frames, rate)

    def region(parent, whole_file):
        node = ET.SubElement(parent, "Region", {
            "name": "impulses", "muted": "0", "opaque": "1", "locked": "0",
            "video-locked": "0", "automatic": "0", "whole-file": whole_file,
            "import": "0", "external": "0", "sync-marked": "0", "left-of-split": "0",
            "right-of-split": "0", "hidden": "0", "position-locked": "0",
            "valid-transients": "0", "start": "a0", "length": length + "@a0",
            "position": "a0", "sync-position": "a0", "ancestral-start": "a0",
            "ancestral-length": "a0@a0", "stretch": "1", "shift": "1",
            "layering-index": "0", "fade-in-active": "0", "default-fade-in": "0",
            "fade-out-active": "0", "default-fade-out": "0", "envelope-active": "0",
            "scale-amplitude": "1", "id": new_id(), "type": "audio",
            "first-edit": "nothing", "source-0": source_id,
            "master-source-0": source_id, "channels": "1"})
        return node

    region(root.find("Regions"), "1")
    route = next(r for r in root.find("Routes") if r.get("audio-playlist"))
    playlist = next(p for p in root.find("Playlists") if p.get("id") == route.get("audio-playlist"))
    region(playlist, "0")

    locations = root.find("Locations")
    for loc in list(locations):
        if "IsSessionRange" in loc.get("flags", ""):
            locations.remove(loc)
    ET.SubElement(locations, "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": length,
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})

    root.set("id-counter", str(next_id + 1))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]), [float(t) for t in sys.argv[4:]])
