#!/usr/bin/env bash
# The compositor on the player's and the export's road next to ffmpeg's lean blend graph, CPU per 1080p frame.
#
#   bench/compositing-vs-ffmpeg.sh <build dir> [runs] [cpus]     (runs: 3 by default; cpus: 2,3 by default)
#
# Runs CompositorBench's composeFrames (ours) and ffmpegBlend (the peer, start-up taken off) for 2 and 4 layers with
# 0 and 3 effects on both roads, alternating ours and the peer `runs` times, every run pinned with `taskset -c cpus`;
# prints the load average before each run and, per row, the min and median CPU ms per frame of both sides and the
# ratio of the medians (ours / ffmpeg). The sources are the same decoded 4:2:0 frames on both sides (see
# CompositorBench.cpp). With BEFORE=<another CompositorBench> (an older build), each run times that one too, between
# ours and the peer, for a before/after beside the peer under the same load. ORVANTA_VECTOR_TARGET=avx2 (or sse4,
# avx3) keeps our kernels to that vector set, the road of processors without the wider ones; the set used is printed.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench CompositorBench "[runs] [cpus]" "$@") || exit $?
runs=${2:-3}
cpus=${3:-2,3}
command -v python3 > /dev/null || { echo "python3 not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in $(seq 1 "$runs"); do
    echo "run $run: ours, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    taskset -c "$cpus" "$bench" --benchmark_filter='composeFrames/[24]/[03]/[01]/' --benchmark_min_time=2 \
        --benchmark_format=json > "$work/ours-$run.json"
    if [[ -n ${BEFORE:-} ]]; then
        echo "run $run: before, load average $(cut -d' ' -f1-3 /proc/loadavg)"
        taskset -c "$cpus" "$BEFORE" --benchmark_filter='composeFrames/[24]/[03]/[01]/' --benchmark_min_time=2 \
            --benchmark_format=json > "$work/before-$run.json"
    fi
    echo "run $run: ffmpeg, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    taskset -c "$cpus" "$bench" --benchmark_filter='ffmpegBlend/' --benchmark_format=json > "$work/peer-$run.json"
done

python3 - "$work" "$runs" "${BEFORE:+before}" << 'EOF'
import json, statistics, sys

work, runs, before = sys.argv[1], int(sys.argv[2]), len(sys.argv) > 3 and sys.argv[3] == "before"
figures = {}  # (side, layers, effects, road) -> [cpu_ms per run]
sides = (("ours", "ours"), ("ffmpeg", "peer")) + ((("before", "before"),) if before else ())
for side, prefix in sides:
    for run in range(1, runs + 1):
        with open(f"{work}/{prefix}-{run}.json") as f:
            for b in json.load(f)["benchmarks"]:
                layers, effects, road = (int(x) for x in b["name"].split("/")[1:4])
                figures.setdefault((side, layers, effects, road), []).append(b["cpu_ms"])

with open(f"{work}/ours-1.json") as f:
    print(f"\nour vector target: {json.load(f)['context'].get('vector_target', 'unknown')}")
print()
print("| road | layers / effects |" + (" before, min / median |" if before else "") +
      " ours, min / median | ffmpeg, min / median | ours / ffmpeg (medians) |")
print("|---|---|" + ("---|" if before else "") + "---|---|---|")
for road, name in ((1, "export"), (0, "player")):
    for layers in (2, 4):
        for effects in (0, 3):
            ours = figures[("ours", layers, effects, road)]
            peer = figures[("ffmpeg", layers, effects, road)]
            ratio = statistics.median(ours) / statistics.median(peer)
            old = figures.get(("before", layers, effects, road))
            earlier = f" {min(old):.2f} / {statistics.median(old):.2f} ms |" if old else ""
            print(f"| {name} | {layers} / {effects} |{earlier} {min(ours):.2f} / {statistics.median(ours):.2f} ms "
                  f"| {min(peer):.2f} / {statistics.median(peer):.2f} ms | {ratio:.2f} |")
EOF
