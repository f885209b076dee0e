#!/usr/bin/env bash
# The audio graph's DSP units next to the ffmpeg command line's comparable filters, in one run.
#
#   bench/audio-dsp-vs-ffmpeg.sh <build dir> [seconds]      (seconds of audio for ffmpeg: 60 by default)
#
# AudioDspBench times each unit on 1,024-frame stereo blocks at 48 kHz. ffmpeg filters the same kind of
# audio (stereo white noise at −6 dBFS, 48 kHz, raw 32-bit float from a file) with one filter thread:
#   EqualizerLowShelf       bass=g=6:f=200                                   (the same biquad)
#   EqualizerThreeBands     bass + equalizer (1 octave) + treble             (the same three biquads)
#   DynamicsProcessor       acompressor, hard knee, 4:1, attack 1 ms, release 50 ms
#   Delay                   aecho, one 300 ms echo at 0.4 — a feed-forward tap, lighter work than our
#                           feedback loop with its low-pass
#   ReverbMediumHall        no equal in ffmpeg: aecho with eight taps (a coarse, cheaper imitation) and
#                           afir with a 1.5 s impulse response (a convolution reverb, heavier)
# Both sides are CPU time. ffmpeg's figure per block is (CPU time with the filter − CPU time with anull)
# ÷ blocks, least of three runs, so reading the file and starting the process are not counted.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/side-by-side.sh"
bench=$(side_by_side_bench AudioDspBench "[seconds]" "$@") || exit $?
seconds=${2:-60}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "anoisesrc=d=$seconds:c=white:a=0.5:r=48000:seed=7" \
    -af aformat=channel_layouts=stereo -f f32le -y "$work/noise.f32"

echo "== AudioDspBench"
"$bench" --benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# Least CPU seconds (user + system) of three runs of ffmpeg with the given filter arguments: on a
# shared machine the wall clock says more about the neighbours than about the filter.
best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local took
        took=$( { TIMEFORMAT='%U + %S'; time ffmpeg -nostdin -hide_banner -loglevel error -filter_threads 1 -threads 1 \
            -f f32le -ar 48000 -ac 2 -i "$work/noise.f32" "$@" -f null - ; } 2>&1 | tail -1 | bc -l)
        if [[ -z $best ]] || (( $(echo "$took < $best" | bc -l) )); then best=$took; fi
    done
    echo "$best"
}

blocks=$(echo "$seconds * 48000 / 1024" | bc -l)
baseline=$(best_of_three -af anull)
report() {
    local name=$1; shift
    local took
    took=$(best_of_three "$@")
    printf "%-46s %8.2f us per 1024-frame block  (%6.0fx real time)\n" "$name" \
        "$(echo "($took - $baseline) * 1000000 / $blocks" | bc -l)" \
        "$(echo "$seconds / ($took - $baseline)" | bc -l)"
}

echo "== ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), $seconds s of stereo audio, baseline (anull) ${baseline} s"
report "bass=g=6:f=200" -af "bass=g=6:f=200"
report "bass + equalizer + treble" -af "bass=g=2:f=200,equalizer=f=1000:t=o:w=1:g=3,treble=g=-1:f=6000"
report "acompressor 4:1 hard knee" -af "acompressor=threshold=0.1:ratio=4:attack=1:release=50:knee=1"
report "aecho one tap 300 ms" -af "aecho=0.8:1:300:0.4"
report "aecho eight taps (reverb-ish)" -af "aecho=0.8:0.6:29|37|43|53|61|71|83|97:0.5|0.45|0.4|0.36|0.32|0.28|0.25|0.22"
report "afir 1.5 s impulse response" -f lavfi -i "anoisesrc=d=1.5:c=white:a=0.3:r=48000:seed=3,aformat=channel_layouts=stereo,afade=t=out:st=0:d=1.5" \
    -filter_complex "[0:a][1:a]afir[out]" -map "[out]"
