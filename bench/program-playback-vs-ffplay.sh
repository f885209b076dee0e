#!/usr/bin/env bash
# Program playback under contention, side by side with ffplay: the same 1080p30 H.264 movie with a tone, played
# 8 s on the same two CPUs, first idle, then with two busy loops pinned to those CPUs. The editor's side is
# ProgramWindowBench's BM_PlaybackThroughProgramSurface (the real main window under Qt's offscreen platform;
# counters: pictures shown, shown a frame or more behind the sound, frames dropped, picture behind sound in
# frames). ffplay's side (SDL's dummy video and audio drivers, its default threads) reports the frames it dropped
# (`fd`) and the largest picture-behind-sound it printed (A-V, in frames). Rounds alternate the two.
#
#   bench/program-playback-vs-ffplay.sh <build dir> [cpus [rounds]]      (cpus 2,3 and 3 rounds by default)
set -euo pipefail

build=${1:?usage: $0 <build dir> [cpus [rounds]]}
cpus=${2:-2,3}
rounds=${3:-3}
bench="$build/bench/ProgramWindowBench"
[[ -x $bench ]] || { echo "build $bench first (cmake --build $build --target ProgramWindowBench)" >&2; exit 1; }

out=$(mktemp -d)
busy=()
stop_load() {
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done
    busy=()
}
trap 'stop_load; rm -rf "$out"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 -f lavfi -i sine=frequency=1000:sample_rate=48000:d=12 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$out/movie.mp4"

editor_round() {
    taskset -c "$cpus" "$bench" --benchmark_filter=BM_PlaybackThroughProgramSurface 2> /dev/null |
        grep -o 'behindMax=.*'
}

ffplay_round() {
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy taskset -c "$cpus" ffplay -autoexit -t 8 -stats "$out/movie.mp4" 2>&1 |
        tr '\r' '\n' | awk '/A-V:/ { av = $3 + 0; if (av > worst) worst = av; fd = $5 }
            END { printf "behindMax=%.2f dropped=%s\n", worst * 30, fd }'
}

for load in idle loaded; do
    if [[ $load == loaded ]]; then
        for _ in 1 2; do
            taskset -c "$cpus" sh -c 'while :; do :; done' &
            busy+=($!)
        done
    fi
    for ((round = 1; round <= rounds; round++)); do
        echo "$load round $round load average $(cut -d' ' -f1 /proc/loadavg)"
        echo "  editor: $(editor_round)"
        echo "  ffplay: $(ffplay_round)"
    done
    stop_load
done
