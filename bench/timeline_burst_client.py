#!/usr/bin/env python3
"""The client of timeline-after-edit-vs-nginx.sh: times bursts of GET "/timeline", each request on a connection
of its own read to the end, all of a burst released at once. Before each burst of ours an edit goes through
"/script" (a track added, then undone at the next edit), so the burst finds a timeline whose reply no request
has made yet; the peer's bursts fetch a file of the same bytes.

    timeline_burst_client.py <our port> <peer port> <runs> <counts, e.g. 1,8>

Runs alternate: every run times each count on our side and then on the peer's, the order of the counts turned
round every other run; a first run is a warm-up and not counted. Prints a line per burst, then per side and
count the minimum and median of the burst's wall time (from the release to the last reply's last byte) and of
its slowest request, and per run the ratio of each count's burst to one request's.
"""
import os
import socket
import statistics
import sys
import threading
import time
import urllib.request

HOST = "127.0.0.1"


def fetch(port, results, index, go):
    request = ("GET /timeline HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n\r\n" % (HOST, port)).encode()
    buffer = bytearray(1 << 22)
    view = memoryview(buffer)
    go.wait()
    start = time.perf_counter()
    with socket.create_connection((HOST, port)) as connection:
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        connection.sendall(request)
        head = b""
        total = 0
        while True:
            got = connection.recv_into(view)
            if got == 0:
                break
            if len(head) < 256:
                head += bytes(view[: min(got, 256)])
            total += got
    results[index] = (start, time.perf_counter(), total, head)


def burst(port, count):
    results = [None] * count
    go = threading.Event()
    threads = [threading.Thread(target=fetch, args=(port, results, i, go)) for i in range(count)]
    for thread in threads:
        thread.start()
    released = time.perf_counter()
    go.set()
    for thread in threads:
        thread.join()
    for start, end, total, head in results:
        status = head.split(b" ", 2)[1] if head.startswith(b"HTTP/1.") else b"?"
        if status != b"200":
            raise SystemExit("a reply was not 200: %r" % head[:120])
    lengths = set()
    for start, end, total, head in results:
        length = int(head.lower().split(b"content-length:")[1].split(b"\r\n")[0])
        if total != head.index(b"\r\n\r\n") + 4 + length:
            raise SystemExit("a reply was cut short: %d bytes" % total)
        lengths.add(length)
    if len(lengths) != 1:
        raise SystemExit("the replies of one burst differ in length: %s" % sorted(lengths))
    wall = max(end for _, end, _, _ in results) - released
    slowest = max(end - start for start, end, _, _ in results)
    return wall * 1000, slowest * 1000, lengths.pop()


def edit(port, step):
    blade = os.environ.get("ORVANTA_BURST_EDIT") == "blade"
    if step % 2 == 1:
        body = b'[{"type":"undo"}]'
    else:
        body = b'[{"type":"bladeAll","time":7}]' if blade else b'[{"type":"addTrack"}]'
    request = urllib.request.Request("http://%s:%d/script" % (HOST, port), data=body, method="POST")
    with urllib.request.urlopen(request) as reply:
        if b'"executed":1' not in reply.read():
            raise SystemExit("the edit was not carried out")


def body(port):
    with urllib.request.urlopen("http://%s:%d/timeline" % (HOST, port)) as reply:
        return reply.read()


def check_same_bytes(ours, undone, peer, ports):
    """Ours after an undo shows the timeline the peer's file was taken from, byte for byte (fetched once more from
    each side, outside the timed bursts); after an edit it is a few hundred bytes more."""
    if (undone and ours != peer) or (not undone and not peer < ours <= peer + 4096):
        raise SystemExit("our reply (%d bytes) is not the peer's (%d bytes)%s"
                         % (ours, peer, " after an undo" if undone else " plus an edit"))
    if undone and body(ports[0]) != body(ports[1]):
        raise SystemExit("our reply after an undo is not the peer's bytes")


def main():
    ours, peer, runs = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    counts = [int(c) for c in sys.argv[4].split(",")]
    figures = {}
    edits = 0
    ours_size, undone = None, False
    for run in range(runs + 1):
        order = counts if run % 2 == 0 else list(reversed(counts))
        for count in order:
            for side, port in (("ours", ours), ("kept", ours), ("peer", peer)):
                if side == "ours":
                    edit(ours, edits)
                    edits += 1
                wall, slowest, size = burst(port, count)
                if side == "ours":
                    ours_size, undone = size, edits % 2 == 0
                elif side == "peer":
                    check_same_bytes(ours_size, undone, size, (ours, peer))
                label = "warm-up" if run == 0 else "run %d" % run
                print("%-8s %-5s %2d at once: burst %8.1f ms, slowest %8.1f ms, %d bytes"
                      % (label, side, count, wall, slowest, size), flush=True)
                if run > 0:
                    figures.setdefault((side, count), []).append((wall, slowest))
    print()
    print("%-5s %6s %22s %22s" % ("side", "count", "burst min / median", "slowest min / median"))
    for side, count in [(side, count) for side in ("ours", "kept", "peer") for count in counts]:
        values = figures[(side, count)]
        walls = [w for w, _ in values]
        slowests = [s for _, s in values]
        print("%-5s %6d %10.1f / %6.1f ms %10.1f / %6.1f ms"
              % (side, count, min(walls), statistics.median(walls), min(slowests), statistics.median(slowests)))
    for side in ("ours", "kept", "peer"):
        one = [w for w, _ in figures[(side, counts[0])]]
        for count in counts[1:]:
            ratios = [w / o for (w, _), o in zip(figures[(side, count)], one)]
            print("%-5s %d at once / %d, run by run: min %.2f, median %.2f (%s)"
                  % (side, count, counts[0], min(ratios), statistics.median(ratios),
                     ", ".join("%.2f" % r for r in ratios)))
    for count in counts[1:]:
        # Eight replies only sent, against one made after an edit and sent: what the sending alone costs.
        ratios = [k[0] / o[0] for k, o in zip(figures[("kept", count)], figures[("ours", counts[0])])]
        print("kept %d at once / ours %d, run by run: min %.2f, median %.2f"
              % (count, counts[0], min(ratios), statistics.median(ratios)))
        ratios = [o[1] / p[1] for o, p in zip(figures[("ours", count)], figures[("peer", count)])]
        print("slowest of %d, ours / peer, run by run: min %.2f, median %.2f" % (count, min(ratios), statistics.median(ratios)))


if __name__ == "__main__":
    main()
