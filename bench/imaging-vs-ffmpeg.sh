#!/usr/bin/env bash
# The imaging layer next to the ffmpeg command line doing comparable work on 1080p frames, in one run.
#
#   bench/imaging-vs-ffmpeg.sh <build dir> [threads]      (threads: 2 by default, the target machine)
#
# ImagingBench renders 8-bit BGRA → working space → 8-bit BGRA with
#   - five point filters (colour controls, exposure, hue, white balance, vibrance),
#   - a radius-25 Gaussian blur (clamped to the extent, cropped back), with OpenCV's GaussianBlur beside it,
#   - a 33-point colour cube in sRGB encoding.
# ffmpeg gets 8-bit BGRA frames from testsrc2 and runs, per frame:
#   - five RGB filters: colorlevels, colorchannelmixer, huesaturation, colortemperature, vibrance,
#   - gblur=sigma=25 (its default of one recursive step, a cheap approximation of a Gaussian) and with
#     steps=4 (closer to one),
#   - lut3d with the same 33-point grade, trilinear.
# ffmpeg's figure is (time with the filter − time without it) ÷ frames, the best of three runs, so the
# source generation and the process start are not counted; its own format conversions (gblur works on
# planar RGB) are.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench ImagingBench "[threads]" "$@") || exit $?
threads=${2:-2}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=100

# The grade of ImagingBench's cube: r' = 0.05 + 0.9·r^0.8, g' = g·(1 − 0.3·r) + 0.2·b², b' = 0.7·b + 0.3·r·g.
awk 'BEGIN {
    n = 33; print "LUT_3D_SIZE " n
    for (b = 0; b < n; b++) for (g = 0; g < n; g++) for (r = 0; r < n; r++) {
        x = r / (n - 1); y = g / (n - 1); z = b / (n - 1)
        printf "%.7f %.7f %.7f\n", 0.05 + 0.9 * x ^ 0.8, y * (1 - 0.3 * x) + 0.2 * z * z, 0.7 * z + 0.3 * x * y
    }
}' > "$work/grade.cube"

# Seconds for `frames` 1080p BGRA frames through `filter` (after format=bgra), best of three.
time_ffmpeg() {
    local filter=$1 best=""
    for _ in 1 2 3; do
        local start end elapsed
        start=$(date +%s.%N)
        counted_ffmpeg "$frames" -nostdin -v error -threads "$threads" -filter_threads "$threads" \
            -f lavfi -i "testsrc2=s=1920x1080:r=25" -frames:v "$frames" \
            -vf "format=bgra${filter:+,$filter}" -f null - 
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [[ -z $best ]] || (( $(echo "$elapsed < $best" | bc -l) )); then best=$elapsed; fi
    done
    echo "$best"
}

per_frame_ms() {
    echo "scale=1; ($1 - $2) * 1000 / $frames" | bc -l
}

echo "== ImagingBench (threads $threads)"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_filter="(Imaging_ConvertOnly|Imaging_FivePointFilters|Imaging_GaussianBlur25|OpenCV_GaussianBlur25_.*|Imaging_ColorCube33)/$threads/real_time"

echo
echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3) (threads $threads), ms per 1080p frame"
baseline=$(time_ffmpeg "")
five=$(time_ffmpeg "colorlevels=rimin=0.02:gimin=0.02:bimin=0.02,colorchannelmixer=rr=1.1:gg=1.1:bb=1.1,huesaturation=hue=10,colortemperature=temperature=5500,vibrance=intensity=0.3")
blur=$(time_ffmpeg "gblur=sigma=25")
blur4=$(time_ffmpeg "gblur=sigma=25:steps=4")
lut=$(time_ffmpeg "lut3d=file=$work/grade.cube:interp=trilinear")
printf '%-36s %8s\n' "five point filters" "$(per_frame_ms "$five" "$baseline")"
printf '%-36s %8s\n' "gblur sigma 25" "$(per_frame_ms "$blur" "$baseline")"
printf '%-36s %8s\n' "gblur sigma 25, steps 4" "$(per_frame_ms "$blur4" "$baseline")"
printf '%-36s %8s\n' "lut3d 33-point, trilinear" "$(per_frame_ms "$lut" "$baseline")"
