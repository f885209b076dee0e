#!/usr/bin/env bash
# The running engine's ProRes export beside ffmpeg's prores_ks writing the same profile, in one run.
#
#   bench/prores-export-vs-ffmpeg.sh <build dir> [cpu list] [runs] [seconds] [cases]
#
# cpu list: "0,1" by default; runs: 3; seconds: the edit's length, 10 by default; cases: "plain dissolve".
#
# The sources are 10-bit ProRes 422 (prores_ks profile 2, yuv422p10le, 1080p30) made with ffmpeg at the start.
# (b) plain: one clip, untouched: ours hands the decoded frames to the encoder as they are; ffmpeg decodes and
#     encodes.
# (a) dissolve: A's first half, then B from 2 s into its file, a 4 s cross dissolve centred on the cut (A's last
#     2 s past the cut and B's first 2 s before it), brightness +0.05 and saturation ×1.2 on both clips; ffmpeg:
#     xfade from 2 s before the cut + eq (eq works on 8-bit planes, so ffmpeg converts there and back). A and B are
#     half the edit and 2 s long each, so both roads write the edit's whole length.
# Both roads write ProRes 422 (profile 2, yuv422p10le) into QuickTime without sound, their decoders and encoders at
# FFmpeg's automatic thread count (the same on the same CPUs), pinned to the same CPUs with taskset, alternating run
# by run. Before it prints a ratio, each case checks that both roads wrote the same count of frames of the same size
# and format, and that a frame before and one after the dissolve are alike (require_same_frames). Printed: the
# minimum and median wall and CPU (user + system) seconds of whole processes, the ratios of ours to ffmpeg, and the
# load average before and after.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
side_by_side_bench tools/export-engine "[cpu list] [runs] [seconds] [cases]" "$@" > /dev/null || exit $?
engine=$1/bench/tools/export-engine
cpus=${2:-0,1}
runs=${3:-3}
seconds=${4:-10}
cases=${5:-plain dissolve}
half=$((seconds / 2))

folder=$(mktemp -d -t orvanta-prores-vs-XXXXXX)
trap 'rm -rf "$folder"' EXIT

make_clip() {  # <file> <seconds> <lavfi source>
    ffmpeg -nostdin -v error -y -f lavfi -i "$3" -t "$2" -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le \
        -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv "$folder/$1"
}
[[ $cases == *plain* ]] && make_clip c.mov "$seconds" "testsrc2=s=1920x1080:r=30"
if [[ $cases == *dissolve* ]]; then
    make_clip a.mov "$((half + 2))" "testsrc2=s=1920x1080:r=30"
    make_clip b.mov "$((half + 2))" "testsrc2=s=1920x1080:r=30,hue=h=120"
fi

prores=(-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -an)
# The luma SSIM a frame of ours must reach against the peer's same frame (side-by-side.sh, frame_ssim).
least_ssim=${LEAST_SSIM:-0.95}

road() {  # <case> <road>: runs one export
    local out="$folder/$1-$2.mov"
    case "$1/$2" in
        plain/ours) "$engine" plain "$folder/c.mov" "$out" --preset=prores422 --seconds="$seconds" > /dev/null ;;
        plain/ffmpeg) ffmpeg -nostdin -v error -y -i "$folder/c.mov" "${prores[@]}" "$out" ;;
        dissolve/ours)
            "$engine" dissolve "$folder/a.mov" "$folder/b.mov" "$out" --preset=prores422 --seconds="$seconds" > /dev/null ;;
        dissolve/ffmpeg)
            ffmpeg -nostdin -v error -y -i "$folder/a.mov" -i "$folder/b.mov" -filter_complex \
                "[0:v][1:v]xfade=transition=fade:duration=4:offset=$((half - 2)),eq=brightness=0.05:saturation=1.2[v]" \
                -map "[v]" "${prores[@]}" "$out" ;;
    esac
}

stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f %.1f\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "CPUs $cpus, $runs runs each, ${seconds} s edits; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in $cases; do
    declare -A walls=() cpus_used=()
    for ((run = 1; run <= runs; ++run)); do
        for road_name in ours ffmpeg; do
            TIMEFORMAT="%R %U %S"
            read -r wall user system < <({ time taskset -c "$cpus" bash -c "$(declare -f road); $(declare -p folder engine prores seconds half); road $case $road_name" ; } 2>&1 | tail -1)
            walls[$road_name]+="$wall "
            cpus_used[$road_name]+="$(echo "$user + $system" | bc -l) "
        done
    done
    require_same_frames "$case" "$folder/$case-ours.mov" "$folder/$case-ffmpeg.mov" "$least_ssim" 15 $((seconds * 30 - 15))
    declare -A wall_median=() cpu_median=()
    for road_name in ours ffmpeg; do
        read -r wall_min wall_median[$road_name] < <(tr ' ' '\n' <<< "${walls[$road_name]}" | grep . | stats)
        read -r cpu_min cpu_median[$road_name] < <(tr ' ' '\n' <<< "${cpus_used[$road_name]}" | grep . | stats)
        printf '%-9s %-7s wall min %6.1f median %6.1f s  cpu min %6.1f median %6.1f s   (walls: %s)\n' "$case" \
            "$road_name" "$wall_min" "${wall_median[$road_name]}" "$cpu_min" "${cpu_median[$road_name]}" "${walls[$road_name]}"
    done
    printf '%-9s ours/ffmpeg wall %.2f  cpu %.2f\n' "$case" \
        "$(echo "${wall_median[ours]} / ${wall_median[ffmpeg]}" | bc -l)" \
        "$(echo "${cpu_median[ours]} / ${cpu_median[ffmpeg]}" | bc -l)"
    unset walls cpus_used wall_median cpu_median
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
