#!/usr/bin/env bash
# A two-line title on a 1080p frame next to ffmpeg's drawtext drawing the same text, in one run, both pinned to
# the same CPUs.
#
#   bench/title-vs-ffmpeg.sh <build dir> [runs]      (runs: 5 by default, at least 3)
#   CPUS=6,7 bench/title-vs-ffmpeg.sh ...              (the two CPUs both sides run on; 6,7 by default)
#
# TitleBench (see its header) draws the centre-title preset (72 px, outline, soft shadow): once per call
# (Title_Draw; Title_DrawGrowing at a new size each call), along the generator's frame-by-frame road for a still and a moving title (Title_Generate), and
# composited over an 8-bit BGRA frame on two render threads: the still title's composite (Title_OverFrame −
# Title_FrameOnly) and the moving title's drawing and composite together (Title_MovingOverFrame − Title_FrameOnly),
# the figure to set beside drawtext's, which draws and blends; the same for a title fading in (Title_FadingOverFrame)
# and for titles that change every frame: growing from 0.8 to 1.2 of its size (Title_ScalingOverFrame), turning
# (Title_TurningOverFrame) and changing colour (Title_RecolouringOverFrame).
# ffmpeg draws the same two lines with drawtext on a 1080p testsrc2 frame converted to BGRA: the same font
# file fontconfig picks for the title, size 72, centred, a 2-pixel black border and a shadow offset (2, 2);
# "drawtext, growing" the same with its font size growing from 0.8 to 1.2 of 72 over ten seconds, as our scaling
# title's. drawtext has no blurred shadow, so its work is the lighter of the two. Its figure is (CPU time with
# drawtext − CPU time without it) ÷ frames, CPU being user + system time from /usr/bin/time; every ffmpeg run must
# have put out all its frames (require_frames). Both sides render on the same two threads.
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
        --benchmark_filter="^Title_(Draw/|DrawGrowing/|Generate/|(|Moving|Fading|Scaling|Turning|Recolouring)OverFrame/$threads/|FrameOnly/$threads/)" \
        2> /dev/null > "$work/title.csv"
    # The animated titles must have run through their 250 frames exactly once (sizes 0.8 to 1.2, as drawtext's).
    awk -F, '$1 ~ /^"Title_(DrawGrowing|[A-Za-z]*OverFrame|FrameOnly)\// && $2 != 250 { print $1 ": " $2 " frames"; bad = 1 }
             END { exit bad }' "$work/title.csv" > "$work/frames" ||
        refuse "TitleBench did not draw the 250 frames drawtext's sizes are timed over: $(head -1 "$work/frames")"
    awk -F, '$1 ~ /^"Title_/ { gsub(/"/, "", $1); sub(/\/iterations:[0-9]+/, "", $1); sub(/\/process_time\/real_time$/, "", $1); print $1, $4 }' \
        "$work/title.csv"
}

# CPU seconds (user + system) of one ffmpeg run of $frames frames through the filter chain $1.
ffmpeg_cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$cpus" \
        ffmpeg -nostdin -v error -threads "$threads" -filter_threads "$threads" -progress "$work/progress" \
        -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "$1" -frames:v "$frames" -f null -
    require_frames "ffmpeg $1" "$frames" "$work/progress"
    awk '{ print $1 + $2 }' "$work/time"
}

drawtext="drawtext=fontfile=$font:textfile=$work/text:fontsize=72:fontcolor=white:borderw=2:bordercolor=black@0.8"
drawtext+=":shadowx=2:shadowy=2:shadowcolor=black@0.7:line_spacing=10:x=(w-text_w)/2:y=(h-text_h)/2"

# The same with the font size growing from 0.8 to 1.2 of 72 over ten seconds, and again.
growing=${drawtext/fontsize=72/fontsize=72*(0.8+0.04*mod(t\\,10))}

# One ffmpeg run each: "drawtext cpu-ms-per-frame" and "drawtext-growing cpu-ms-per-frame".
ffmpeg_run() {
    local base with grown
    base=$(ffmpeg_cpu "format=bgra")
    with=$(ffmpeg_cpu "format=bgra,$drawtext")
    grown=$(ffmpeg_cpu "format=bgra,$growing")
    echo "drawtext $(echo "($with - $base) * 1000 / $frames" | bc -l)"
    echo "drawtext-growing $(echo "($grown - $base) * 1000 / $frames" | bc -l)"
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
              split("Scaling Turning Recolouring", anew, " ")
              for (k = 1; k <= 3; ++k)
                  if (("Title_" anew[k] "OverFrame/" t, i) in v)
                      print tolower(anew[k]) "-draw+composite", v["Title_" anew[k] "OverFrame/" t, i] - v["Title_FrameOnly/" t, i]
          } }' \
    "$work/figures" >> "$work/figures"

echo
printf '%-44s %9s %9s\n' "CPU ms per 1080p frame" min median
for name in Title_Draw Title_DrawGrowing Title_Generate/moving:0 Title_Generate/moving:1 composite moving-draw+composite \
    fading-draw+composite scaling-draw+composite turning-draw+composite recolouring-draw+composite \
    Title_OverFrame/$threads Title_FrameOnly/$threads drawtext drawtext-growing; do
    awk -v name="$name" '$1 == name { print $2 }' "$work/figures" | sort -g |
        awk -v name="$name" '{ v[NR] = $1 }
            END { if (NR == 0) exit
                  median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                  printf "%-44s %9.4f %9.4f\n", name, v[1], median }'
done

# Each title drawn anew per frame beside drawtext growing, run by run: the ratio of the medians.
echo
for kind in scaling turning recolouring; do
    awk -v ours="$kind-draw+composite" '
        $1 == ours { a[++n] = $2 } $1 == "drawtext-growing" { b[++m] = $2 }
        function median(v, k,   i, j, t) {
            for (i = 2; i <= k; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2 }
        END { if (n && m) printf "%-44s %9.2f\n", ours " / drawtext growing (medians)", median(a, n) / median(b, m) }' \
        "$work/figures"
done
