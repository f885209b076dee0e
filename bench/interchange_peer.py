#!/usr/bin/env python3
"""The peer of InterchangeBench: parses an EDL or FCPXML file `iterations` times in one process.

FCPXML goes through Python's xml.etree.ElementTree (expat underneath, building a tree). EDL goes
through the minimal CMX 3600 reader below: lines split, event lines split into fields, the four
timecodes turned into frame counts, comments attached to the event before them.

    interchange_peer.py edl|fcpxml <file> <iterations>
"""
import sys
import xml.etree.ElementTree as ElementTree


def timecode_frames(text, rate):
    hours, minutes, seconds, frames = (int(part) for part in text.replace(";", ":").split(":"))
    return ((hours * 60 + minutes) * 60 + seconds) * rate + frames


def read_edl(text, rate=24):
    title, events = "", []
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("TITLE:"):
            title = line[6:].strip()
        elif line.startswith("*"):
            if events:
                events[-1]["comments"].append(line[1:].strip())
        else:
            fields = line.split()
            if len(fields) >= 8 and fields[0].isdigit():
                times = [timecode_frames(field, rate) for field in fields[-4:]]
                events.append({"number": int(fields[0]), "reel": fields[1], "channel": fields[2],
                               "edit": fields[3], "times": times, "comments": []})
    return title, events


def main():
    kind, path, iterations = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(path, "rb") as handle:
        data = handle.read()
    for _ in range(iterations):
        if kind == "edl":
            read_edl(data.decode("utf-8"))
        else:
            ElementTree.fromstring(data)


if __name__ == "__main__":
    main()
