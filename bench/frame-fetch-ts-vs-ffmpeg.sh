#!/usr/bin/env bash
# Exact frames from an MPEG-TS file (no index) as a process through media-tool, next to `ffmpeg -ss`, taking turns.
#
#   bench/frame-fetch-ts-vs-ffmpeg.sh <build dir> [rounds]      (rounds: 3 by default)
#
# Makes MediaBench's movie (1080p30, 10 s, x264 veryfast with AAC) and its MPEG-TS remux, then in every round
# fetches the frames at 1.5, 4.2, 7.7, 9.1, 0.4 and 5.05 s once with media-tool and once with ffmpeg (each a
# process of its own, RGBA out), from the MPEG-TS file and then from the MP4. Prints each round's mean wall
# time per fetch, then min / median over the rounds. Pin it with taskset: every child inherits the CPUs.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <build dir> [rounds]" >&2
    exit 2
fi
tool=$1/bench/tools/media-tool
rounds=${2:-3}
[[ -x $tool ]] || { echo "no $tool (build the MediaTool target first)" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "ffmpeg not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$work/hd.mp4"
ffmpeg -nostdin -v error -y -i "$work/hd.mp4" -c copy -f mpegts "$work/hd.ts"

times=(1.5 4.2 7.7 9.1 0.4 5.05)

# Mean wall milliseconds per fetch of the six times: <ours (media-tool) or ffmpeg> <file>.
mean_ms() {
    local kind=$1 file=$2 start end
    start=$(date +%s.%N)
    for t in "${times[@]}"; do
        if [[ $kind == ours ]]; then
            "$tool" frame "$file" "$t" > /dev/null
        else
            ffmpeg -nostdin -v error -ss "$t" -i "$file" -frames:v 1 -f rawvideo -pix_fmt rgba -y /dev/null 2> /dev/null
        fi
    done
    end=$(date +%s.%N)
    echo "scale=1; ($end - $start) * 1000 / ${#times[@]}" | bc -l
}

declare -A results
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
    for file in hd.ts hd.mp4; do
        for kind in ours ffmpeg; do
            ms=$(mean_ms "$kind" "$work/$file")
            results[$file.$kind]+="$ms "
            printf 'round %d  %-7s %-7s %8s ms per fetch\n' "$round" "$file" "$kind" "$ms"
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in hd.ts hd.mp4; do
    for kind in ours ffmpeg; do
        printf '%-7s %-7s min / median: %s\n' "$file" "$kind" "$(echo "${results[$file.$kind]}" | tr ' ' '\n' |
            sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {printf "%s / %s ms", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}')"
    done
done
