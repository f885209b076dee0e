#!/usr/bin/env bash
# The invert plug-in (through the registry and the host's pooled render), the built-in colour-matrix invert, and
# ffmpeg's negate filter on 1080p 8-bit BGRA frames, in one run.
#
#   bench/plugin-vs-ffmpeg.sh <build dir>
#
# ffmpeg's figure is (time with negate − time without it) ÷ frames, the best of three runs, one thread, so the
# source generation and the process start are not counted.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench PluginBench "" "$@") || exit $?

frames=200

# Seconds for `frames` 1080p BGRA frames through `filter` (after format=bgra), best of three.
time_ffmpeg() {
    local filter=$1 best=""
    for _ in 1 2 3; do
        local start end elapsed
        start=$(date +%s.%N)
        counted_ffmpeg "$frames" -nostdin -v error -threads 1 -filter_threads 1 \
            -f lavfi -i "testsrc2=s=1920x1080:r=25" -frames:v "$frames" \
            -vf "format=bgra${filter:+,$filter}" -f null -
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [[ -z $best ]] || (( $(echo "$elapsed < $best" | bc -l) )); then best=$elapsed; fi
    done
    echo "$best"
}

echo "== PluginBench"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3) (1 thread), ms per 1080p frame"
baseline=$(time_ffmpeg "")
negate=$(time_ffmpeg "negate")
printf '%-36s %8s\n' "negate" "$(echo "scale=2; ($negate - $baseline) * 1000 / $frames" | bc -l)"
