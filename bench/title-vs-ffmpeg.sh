#!/usr/bin/env bash
# A two-line title on a 1080p frame next to ffmpeg's drawtext drawing the same text, in one run, both pinned to
# the same CPUs.
#
#   bench/title-vs-ffmpeg.sh <build dir> [runs]      (runs: 5 by default, at least 3)
#   CPUS=6,7 bench/title-vs-ffmpeg.sh ...              (the two CPUs both sides run on; 6,7 by default)
#
# TitleBench (see its header) draws the centre-title preset (72 px, outline, soft shadow): once per call
# (Title_Draw), along the generator's frame-by-frame road for a still and a moving title (Title_Generate), and
# composited over an 8-bit BGRA frame on two render threads: the still title's composite (Title_OverFrame −
# Title_FrameOnly) and the moving title's drawing and composite together (Title_MovingOverFrame − Title_FrameOnly),
# the figure to set beside drawtext's, which draws and blends; the same for a title fading in (Title_FadingOverFrame).
# ffmpeg draws the same two lines with drawtext on a 1080p testsrc2 frame converted to BGRA: the same font
# file fontconfig picks for the title, size 72, centred, a 2-pixel black border and a shadow offset (2, 2).
# drawtext has no blurred shadow, so its work is the lighter of the two. Its figure is (CPU time with drawtext
# − CPU time without it) ÷ frames, CPU being user + system time from /usr/bin/time.
#
# The runs alternate which side goes first; each figure is CPU milliseconds per frame, the minimum and the
# median over the runs. The load average is printed before and after: other work on the pinned CPUs shows
# up in wall-clock time far more than in CPU time, but it slows both.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench TitleBench "[runs]" "$@") || exit $?
runs=${2:-5}
[[ $runs =~ ^[0-9]+$ ]] && (( runs >= 3 )) || { echo "runs: a whole number, at least 3" >&2; exit 2; }
cpus=${CPUS:-6,7}
threads=2
frames=500
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package: time)" >&2; exit 1; }

font=$(fc-match -f '%{file}' "Helvetica Neue")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'The Long Road Home\nA film about titles and tracking' > "$work/text"

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One TitleBench run: "name cpu-ms" lines for the benchmarks compared here.
title_run() {
    taskset -c "$cpus" "$bench" --benchmark_min_time=1 --benchmark_format=csv \
        --benchmark_filter="^Title_(Draw/|Generate/|OverFrame/$threads/|MovingOverFrame/$threads/|FadingOverFrame/$threads/|FrameOnly/$threads/)" \
        2> /dev/null |
        awk -F, '$1 ~ /^"Title_/ { gsub(/"/, "", $1); sub(/\/process_time\/real_time$/, "", $1); print $1, $4 }'
}

# CPU seconds (user + system) of one ffmpeg run of $frames frames through the filter chain $1.
ffmpeg_cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$cpus" \
        ffmpeg -nostdin -v error -threads "$threads" -filter_threads "$threads" \
        -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "$1" -frames:v "$frames" -f null -
    awk '{ print $1 + $2 }' "$work/time"
}

drawtext="drawtext=fontfile=$font:textfile=$work/text:fontsize=72:fontcolor=white:borderw=2:bordercolor=black@0.8"
drawtext+=":shadowx=2:shadowy=2:shadowcolor=black@0.7:line_spacing=10:x=(w-text_w)/2:y=(h-text_h)/2"

# One ffmpeg run pair: "drawtext cpu-ms-per-frame".
ffmpeg_run() {
    local base with
    base=$(ffmpeg_cpu "format=bgra")
    with=$(ffmpeg_cpu "format=bgra,$drawtext")
    echo "drawtext $(echo "($with - $base) * 1000 / $frames" | bc -l)"
}

echo "CPUs $cpus of $(nproc --all); $runs runs; ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), $frames frames"
echo "load average before: $(load)"
for ((run = 1; run <= runs; run++)); do
    if (( run % 2 )); then
        title_run; ffmpeg_run
    else
        ffmpeg_run; title_run
    fi
done > "$work/figures"
echo "load average after:  $(load)"

# What the title adds to a frame: the frame with the title less the frame alone, run by run (a TitleBench without
# Title_MovingOverFrame or Title_FadingOverFrame gives no such figure).
awk -v t="$threads" '
    { v[$1, ++n[$1]] = $2 }
    END { for (i = 1; i <= n["Title_FrameOnly/" t]; ++i) {
              print "composite", v["Title_OverFrame/" t, i] - v["Title_FrameOnly/" t, i]
              if (("Title_MovingOverFrame/" t, i) in v)
                  print "moving-draw+composite", v["Title_MovingOverFrame/" t, i] - v["Title_FrameOnly/" t, i]
              if (("Title_FadingOverFrame/" t, i) in v)
                  print "fading-draw+composite", v["Title_FadingOverFrame/" t, i] - v["Title_FrameOnly/" t, i]
          } }' \
    "$work/figures" >> "$work/figures"

echo
printf '%-44s %9s %9s\n' "CPU ms per 1080p frame" min median
for name in Title_Draw Title_Generate/moving:0 Title_Generate/moving:1 composite moving-draw+composite \
    fading-draw+composite Title_OverFrame/$threads Title_MovingOverFrame/$threads Title_FadingOverFrame/$threads \
    Title_FrameOnly/$threads drawtext; do
    awk -v name="$name" '$1 == name { print $2 }' "$work/figures" | sort -g |
        awk -v name="$name" '{ v[NR] = $1 }
            END { if (NR == 0) exit
                  median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                  printf "%-44s %9.4f %9.4f\n", name, v[1], median }'
done
