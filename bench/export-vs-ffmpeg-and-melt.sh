#!/usr/bin/env bash
# The running engine's export beside the ffmpeg command line and MLT's melt doing the same edit, in one run.
#
#   bench/export-vs-ffmpeg-and-melt.sh <build dir> [cpu list] [runs] [cases]
#
# cpu list: "4-7" by default; runs: 3; cases: "dissolve plain" by default (either alone is allowed).
#
# (a) dissolve: a 60 s 1080p30 edit of two 32 s clips, A's 28–32 s dissolving into B's first 4 s, brightness
#     +0.05 and saturation ×1.2 on every frame;
# (b) plain: one 60 s 1080p30 clip, no effect.
# Every road encodes H.264 with x264 "medium" at CRF 23 into MP4 without sound, its decoders and encoder at
# FFmpeg's and x264's automatic thread counts (the same on the same CPUs), and every process is pinned to the same
# CPUs with taskset. Ours is the engine's export command
# (build/bench/tools/export-engine: the real composition builder, compositor and export session); ffmpeg
# runs xfade + eq; melt runs a luma mix + avfilter.eq with as many render threads as CPUs. Each road runs
# `runs` times, interleaved; before it prints a ratio, each case checks that every road wrote the same count of
# frames of the same size and format, with a frame before and one after the dissolve alike (require_same_frames);
# printed are the median wall and CPU (user + system) seconds of whole processes, the ratios of ours to each peer,
# and the load average before and after.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
side_by_side_bench tools/export-engine "[cpu list] [runs] [cases]" "$@" > /dev/null || exit $?
engine=$1/bench/tools/export-engine
cpus=${2:-4-7}
runs=${3:-3}
cases=${4:-dissolve plain}
command -v melt > /dev/null || { echo "melt not found" >&2; exit 1; }
threads=$(taskset -c "$cpus" nproc)

folder=$(mktemp -d -t orvanta-export-vs-XXXXXX)
trap 'rm -rf "$folder"' EXIT

make_clip() {  # <file> <seconds> <lavfi source>, on the same CPUs as the roads
    taskset -c "$cpus" ffmpeg -nostdin -v error -y -f lavfi -i "$3" -t "$2" -c:v libx264 -preset ultrafast -crf 18 -g 60 \
        -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv "$folder/$1"
}
if [[ $cases == *dissolve* ]]; then
    make_clip a.mp4 32 "testsrc2=s=1920x1080:r=30"
    make_clip b.mp4 32 "testsrc2=s=1920x1080:r=30,hue=h=120"
fi
if [[ $cases == *plain* ]]; then make_clip c.mp4 60 "testsrc2=s=1920x1080:r=30"; fi

x264=(-c:v libx264 -preset medium -crf 23 -pix_fmt yuv420p -an)
# The luma SSIM a frame of ours must reach against each peer's same frame (side-by-side.sh, frame_ssim).
least_ssim=${LEAST_SSIM:-0.95}
melt_x264=(vcodec=libx264 preset=medium crf=23 an=1 "real_time=-$threads")

road() {  # <case> <road>: runs one export
    local out="$folder/$1-$2.mp4"
    case "$1/$2" in
        dissolve/ours) "$engine" dissolve "$folder/a.mp4" "$folder/b.mp4" "$out" > /dev/null ;;
        plain/ours) "$engine" plain "$folder/c.mp4" "$out" > /dev/null ;;
        dissolve/ffmpeg)
            ffmpeg -nostdin -v error -y -i "$folder/a.mp4" -i "$folder/b.mp4" -filter_complex \
                "[0:v][1:v]xfade=transition=fade:duration=4:offset=28,eq=brightness=0.05:saturation=1.2[v]" \
                -map "[v]" "${x264[@]}" "$out" ;;
        plain/ffmpeg) ffmpeg -nostdin -v error -y -i "$folder/c.mp4" "${x264[@]}" "$out" ;;
        dissolve/melt)
            melt -silent -quiet "$folder/a.mp4" in=0 out=959 "$folder/b.mp4" in=0 out=959 -mix 120 -mixer luma \
                -filter avfilter.eq av.brightness=0.05 av.saturation=1.2 -consumer "avformat:$out" "${melt_x264[@]}" terminate_on_pause=1 ;;
        plain/melt) melt -silent -quiet "$folder/c.mp4" -consumer "avformat:$out" "${melt_x264[@]}" terminate_on_pause=1 ;;
    esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "CPUs $cpus ($threads), $runs runs each; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in $cases; do
    declare -A walls=() cpus_used=()
    for ((run = 1; run <= runs; ++run)); do
        for road_name in ours ffmpeg melt; do
            TIMEFORMAT="%R %U %S"
            read -r wall user system < <({ time taskset -c "$cpus" bash -c "$(declare -f road); $(declare -p folder engine x264 melt_x264); road $case $road_name" ; } 2>&1 | tail -1)
            walls[$road_name]+="$wall "
            cpus_used[$road_name]+="$(echo "$user + $system" | bc -l) "
        done
    done
    for peer in ffmpeg melt; do
        require_same_frames "$case, ours and $peer" "$folder/$case-ours.mp4" "$folder/$case-$peer.mp4" "$least_ssim" 15 1785
    done
    declare -A wall_median=()
    for road_name in ours ffmpeg melt; do
        wall_median[$road_name]=$(tr ' ' '\n' <<< "${walls[$road_name]}" | grep . | median)
        cpu_median=$(tr ' ' '\n' <<< "${cpus_used[$road_name]}" | grep . | median)
        printf '%-9s %-7s wall %7.1f s  cpu %7.1f s   (walls: %s)\n' "$case" "$road_name" "${wall_median[$road_name]}" \
            "$cpu_median" "${walls[$road_name]}"
    done
    printf '%-9s ours/ffmpeg %.2f  ours/melt %.2f\n' "$case" \
        "$(echo "${wall_median[ours]} / ${wall_median[ffmpeg]}" | bc -l)" \
        "$(echo "${wall_median[ours]} / ${wall_median[melt]}" | bc -l)"
    unset walls cpus_used wall_median
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
