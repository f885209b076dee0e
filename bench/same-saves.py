#!/usr/bin/env python3
"""Drives two builds of the editor through the same edits on one project file and compares what they save.

    bench/same-saves.py <before build dir> <after build dir>      (e.g. main's build and a change's)

The before build makes the project (a still, two tracks, three clips, a marker) and saves it; each editor then
loads that file and saves it unchanged, after a move, after the move's undo, again unchanged, and after a move
undone before any save. For each case it prints whether the two builds wrote the same bytes, the same bytes but
for the modification date, and whether each kept the date. Ports 18361 and 18362.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

def start(binary, port, home):
    env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([binary, "--remote-control-port", str(port)], env=env,
                            stdout=open(home + "/editor.log", "w"), stderr=subprocess.STDOUT)
    for _ in range(300):
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{port}/health", timeout=1)
            return proc
        except Exception: time.sleep(0.1)
    raise SystemExit("editor did not start")

def post(port, route, body):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{route}", data=json.dumps(body).encode(), method="POST")
    return json.load(urllib.request.urlopen(req, timeout=120))

def get(port, route):
    return json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}{route}", timeout=120))

def command(port, body):
    return post(port, "/commands", body)

work = tempfile.mkdtemp()
subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=gray:s=320x240", "-frames:v", "1",
                work + "/still.png"], check=True)
if len(sys.argv) != 3:
    raise SystemExit(__doc__)
editors = {"before": (sys.argv[1] + "/Sources/orvanta", 18361), "after": (sys.argv[2] + "/Sources/orvanta", 18362)}
procs = {}
try:
    for side, (binary, port) in editors.items():
        os.makedirs(f"{work}/{side}", exist_ok=True)
        procs[side] = start(binary, port, f"{work}/{side}")
    # The fixture: made by the before editor, then read by both.
    port = editors["before"][1]
    asset = post(port, "/import", {"urls": [work + "/still.png"]})["assets"][0]["id"]
    post(port, "/script", [{"type": "addTrack", "trackType": "video", "index": 0},
                           {"type": "addTrack", "trackType": "audio", "index": 0}])
    track = get(port, "/timeline")["videoTracks"][0]["id"]
    for start_s in (0, 3, 6):
        command(port, {"type": "editing.addClip", "sourceAssetID": asset, "trackID": track, "position": [start_s, 1],
                       "sourceIn": [0, 1], "sourceOut": [2, 1]})
    command(port, {"type": "editing.addMarker", "name": "Cue", "atTime": [1, 1], "color": "green"})
    command(port, {"type": "project.save", "url": f"file://{work}/fixture"})
    fixture = open(f"{work}/fixture/project.json").read()
    tracks = json.loads(fixture)["sequences"][0]["tracks"]
    video = [t for t in tracks if t["trackType"] == "video"][0]
    first = video["clips"][0]["id"]
    saved = {}
    for side, (binary, port) in editors.items():
        def save(name):
            time.sleep(1.2)  # dates are written to the second
            command(port, {"type": "project.save", "url": f"file://{work}/{side}-{name}"})
            return open(f"{work}/{side}-{name}/project.json").read()
        command(port, {"type": "project.load", "url": f"file://{work}/fixture"})
        saved[side, "unchanged"] = save("unchanged")
        command(port, {"type": "editing.moveClip", "clipID": first, "toTrackID": video["id"], "position": [10, 1]})
        saved[side, "moved"] = save("moved")
        post(port, "/script", [{"type": "undo"}])
        saved[side, "undone after its save"] = save("undone")
        saved[side, "again unchanged"] = save("again")
        command(port, {"type": "project.load", "url": f"file://{work}/fixture"})
        command(port, {"type": "editing.moveClip", "clipID": first, "toTrackID": video["id"], "position": [10, 1]})
        post(port, "/script", [{"type": "undo"}])
        saved[side, "moved and undone before a save"] = save("roundtrip")
    mask = lambda text: re.sub(r'"modifiedAt": "[^"]*"', '"modifiedAt": …', text)
    modified = lambda text: re.search(r'"modifiedAt": "([^"]*)"', text).group(1)
    fixtureDate = modified(fixture)
    print(f"fixture {len(fixture)} bytes, modifiedAt {fixtureDate}")
    for case in ("unchanged", "moved", "undone after its save", "again unchanged", "moved and undone before a save"):
        b, a = saved["before", case], saved["after", case]
        print(f"{case:32s} bytes identical: {a == b}; identical but modifiedAt: {mask(a) == mask(b)}; "
              f"equal to the fixture: before {b == fixture}, after {a == fixture}; "
              f"modifiedAt kept: before {modified(b) == fixtureDate}, after {modified(a) == fixtureDate}")
    for side in ("before", "after"):
        print(f"{side}: a save again unchanged gives the previous save's bytes:",
              saved[side, "again unchanged"] == saved[side, "undone after its save"])
finally:
    for proc in procs.values():
        proc.terminate()
        proc.wait()
    shutil.rmtree(work, ignore_errors=True)
