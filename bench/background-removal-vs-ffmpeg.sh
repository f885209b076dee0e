#!/usr/bin/env bash
# Background removal next to the nearest thing the ffmpeg command line does, on 1080p frames, in one run.
#
#   bench/background-removal-vs-ffmpeg.sh <build dir>
#
# BackgroundRemovalBench times the whole effect per frame (segmentation included) and, separately, the
# part that reuses a stored matte: edge softness (blur 4), the background (the frame blurred with
# radius 25) and the masked blend, rendered to 8-bit BGRA. ffmpeg has no subject segmentation without a
# learned model, so its figure covers only that second part: the frame split, one copy through
# gblur=sigma=25, a fixed box mask through gblur=sigma=4, maskedmerge, output as BGRA. Its figure is
# (time with that graph − time with the same sources and conversions alone) ÷ frames, best of three.
# Both sides use every core they find; the machine is shared, so the figures are indicative.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench BackgroundRemovalBench "" "$@") || exit $?
frames=60

time_ffmpeg() {
    local graph=$1 best=""
    for _ in 1 2 3; do
        local start end elapsed
        start=$(date +%s.%N)
        counted_ffmpeg "$frames" -nostdin -v error \
            -f lavfi -i "testsrc2=s=1920x1080:r=25" \
            -f lavfi -i "color=c=black:s=1920x1080:r=25,drawbox=x=540:y=220:w=840:h=860:color=white:t=fill" \
            -frames:v "$frames" -filter_complex "$graph" -f null -
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [[ -z $best ]] || (( $(echo "$elapsed < $best" | bc -l) )); then best=$elapsed; fi
    done
    echo "$best"
}

echo "== BackgroundRemovalBench"
"$bench" --benchmark_min_time=2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), ms per 1080p frame"
baseline=$(time_ffmpeg "[0:v]format=gbrp,format=bgra;[1:v]format=gbrp,nullsink")
merged=$(time_ffmpeg "[0:v]format=gbrp,split[a][b];[b]gblur=sigma=25[bg];[1:v]format=gbrp,gblur=sigma=4[m];[bg][a][m]maskedmerge,format=bgra")
printf '%-44s %8s\n' "gblur 25 + soft mask + maskedmerge" "$(echo "scale=1; ($merged - $baseline) * 1000 / $frames" | bc -l)"
