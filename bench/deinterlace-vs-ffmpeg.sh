#!/usr/bin/env bash
# Deinterlacing 1080i50 as it is read: media-tool decoding every frame of an interlaced movie (the media layer
# deinterlaces with bwdif, one frame per frame, as it decodes) next to the ffmpeg command line decoding the same
# file through `bwdif=mode=send_frame`, taking turns. Both decode with the same threads and filter with the same
# threads; ffmpeg's plain decode of the file is timed beside them, to show what the deinterlacing itself costs.
#
#   bench/deinterlace-vs-ffmpeg.sh <build dir> [rounds] [threads]      (rounds: 5, threads: 2 by default)
#
# The movie: 10 s of 1080i50 top field first (testsrc2 at 50 pictures a second woven into 25 frames), x264
# veryfast interlaced, 4:2:0. Prints each round's wall time, then min / median over the rounds. Pin it with
# taskset (every child inherits the CPUs), with as many CPUs as threads.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <build dir> [rounds] [threads]" >&2
    exit 2
fi
tool=$1/bench/tools/media-tool
rounds=${2:-5}
threads=${3:-2}
[[ -x $tool ]] || { echo "no $tool (build the MediaTool target first)" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "ffmpeg not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=50:d=10" \
    -vf "tinterlace=mode=interleave_top,setfield=tff" -c:v libx264 -preset veryfast -flags +ildct+ilme \
    -pix_fmt yuv420p -field_order tt "$work/hd-i.mp4"

# Wall milliseconds of one run: ours | ffmpeg-bwdif | ffmpeg-decode.
run_ms() {
    local kind=$1 start end
    start=$(date +%s.%N)
    case $kind in
    ours) "$tool" decode "$work/hd-i.mp4" "$threads" > /dev/null ;;
    ffmpeg-bwdif)
        ffmpeg -nostdin -v error -threads "$threads" -i "$work/hd-i.mp4" -filter_threads "$threads" \
            -vf bwdif=mode=send_frame -f null - ;;
    ffmpeg-decode) ffmpeg -nostdin -v error -threads "$threads" -i "$work/hd-i.mp4" -f null - ;;
    esac
    end=$(date +%s.%N)
    echo "scale=0; ($end - $start) * 1000 / 1" | bc -l
}

kinds=(ours ffmpeg-bwdif ffmpeg-decode)
declare -A results
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
    for kind in "${kinds[@]}"; do
        ms=$(run_ms "$kind")
        results[$kind]+="$ms "
        printf 'round %d  %-14s %6s ms\n' "$round" "$kind" "$ms"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in "${kinds[@]}"; do
    printf '%-14s min / median: %s\n' "$kind" "$(echo "${results[$kind]}" | tr ' ' '\n' | sed '/^$/d' | sort -n |
        awk '{v[NR] = $1} END {printf "%s / %s ms", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}')"
done
