#!/usr/bin/env bash
# A two-line title on a 1080p frame next to ffmpeg's drawtext drawing the same text, in one run.
#
#   bench/title-vs-ffmpeg.sh <build dir> [threads]      (threads: 2 by default, the target machine)
#
# TitleBench draws the centre-title preset (72 px, outline, soft shadow) into a transparent picture and,
# separately, composites it over an 8-bit BGRA frame rendered back to 8-bit BGRA.
# ffmpeg draws the same two lines with drawtext on a 1080p testsrc2 frame converted to BGRA: the same font
# file fontconfig picks for the title, size 72, centred, a 2-pixel black border and a shadow offset (2, 2).
# drawtext has no blurred shadow, so its work is the lighter of the two. Its figures are (time with drawtext
# − time without it) ÷ frames, wall-clock and CPU (user + system), each the best of three runs.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench TitleBench "[threads]" "$@") || exit $?
threads=${2:-2}
frames=300
font=$(fc-match -f '%{file}' "Helvetica Neue")
textfile=$(mktemp)
trap 'rm -f "$textfile"' EXIT
printf 'The Long Road Home\nA film about titles and tracking' > "$textfile"

time_ffmpeg() {
    best_of_three ffmpeg -nostdin -v error -threads "$threads" -filter_threads "$threads" \
        -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "$1" -frames:v "$frames" -f null -
}

per_frame_ms() {
    echo "scale=2; ($1 - $2) * 1000 / $frames" | bc -l
}

echo "== TitleBench (threads $threads)"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_filter="Title_Draw|Title_.*/$threads/"

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3) drawtext (threads $threads), ms per 1080p frame (wall, cpu)"
read -r base_wall base_cpu < <(time_ffmpeg "format=bgra")
drawtext="drawtext=fontfile=$font:textfile=$textfile:fontsize=72:fontcolor=white:borderw=2:bordercolor=black@0.8"
drawtext+=":shadowx=2:shadowy=2:shadowcolor=black@0.7:line_spacing=10:x=(w-text_w)/2:y=(h-text_h)/2"
read -r wall cpu < <(time_ffmpeg "format=bgra,$drawtext")
printf '%-12s %8s %8s\n' drawtext "$(per_frame_ms "$wall" "$base_wall")" "$(per_frame_ms "$cpu" "$base_cpu")"
