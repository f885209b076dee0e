#!/usr/bin/env python3
"""The peer of TimelineScaleBench's save and load: Python's json module reading and writing the project
file the engine saved, in one process. Prints the seconds of one load and of one dump.

    project_json_peer.py <project file> <output file>
"""
import json
import sys
import time

source, target = sys.argv[1], sys.argv[2]
started = time.perf_counter()
with open(source, encoding="utf-8") as stream:
    document = json.load(stream)
loaded = time.perf_counter()
with open(target, "w", encoding="utf-8") as stream:
    json.dump(document, stream)
dumped = time.perf_counter()
print(f"{loaded - started:.6f} {dumped - loaded:.6f}")
