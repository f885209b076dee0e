#!/usr/bin/env bash
# Resident memory of the editor driven as a user would through its remote-control server: the offscreen
# editor, a still image imported, ORVANTA_SCALE_TRACKS video tracks (20 by default; 2 gives the layout of two
# long tracks) with one clip each, then "bladeAll" at every second (POST /script, 500 entries per request) up
# to 10,000 and 100,000 clips; the project saved and loaded again ("project.save", "project.load"); 100 edits
# (bladeAll at 100 half seconds); then 200 undo steps. After each stage it waits until the editor is quiet
# (under 5 % of a core over two seconds in a row) and prints VmRSS and VmHWM from /proc.
#
#   bench/editor-scale-memory.sh <build dir> [port [editor options...]]      (port 18340 by default)
#
# e.g. `bench/editor-scale-memory.sh build 18340 --no-background-rendering` measures the editor without the
# frames pre-rendered around the playhead (the timeline's own share next to the default run's).
# ORVANTA_TIMED_SAVES=N times N saves of the 100,000 clips after the load (below).
#
# ORVANTA_EDITOR_PREFIX runs the editor under a tool (e.g. "heaptrack -o /tmp/editor"); the figures are
# then the editor's own process's. The editor runs with its own settings folder (XDG_CONFIG_HOME in a temporary folder), so neither the
# user's preferences nor their recent projects are read or changed.
set -euo pipefail

# shellcheck source=bench/editor-remote.sh
source "$(dirname "${BASH_SOURCE[0]}")/editor-remote.sh"
ffmpeg -loglevel error -f lavfi -i color=c=gray:s=320x240 -frames:v 1 "$out/still.png"
start_editor

blade_from_to() {  # <first second> <last second>: bladeAll at every second, 500 entries per request
    local first=$1 last=$2 chunk_end
    while ((first <= last)); do
        chunk_end=$((first + 499 < last ? first + 499 : last))
        post /script "$("$python" -c "import json,sys; print(json.dumps([{'type':'bladeAll','time':t} for t in range(int(sys.argv[1]), int(sys.argv[2]) + 1)]))" "$first" "$chunk_end")" > /dev/null
        first=$((chunk_end + 1))
    done
}

printf "%-28s %10s %10s\n" stage "VmRSS MB" "VmHWM MB"
report "empty project"

tracks=${ORVANTA_SCALE_TRACKS:-20}
seconds=$((100000 / tracks))  # each track's clip; a blade at every second makes 100,000 clips in all
asset=$(post /import "{\"urls\":[\"$out/still.png\"]}" | "$python" -c "import json,sys; print(json.load(sys.stdin)['assets'][0]['id'])")
post /script "$("$python" -c "import json,sys; print(json.dumps([{'type':'addTrack','trackType':'video','index':i} for i in range(int(sys.argv[1]))]))" "$tracks")" > /dev/null
for track in $(curl -sf "$url/timeline" | "$python" -c "import json,sys; [print(t['id']) for t in json.load(sys.stdin)['videoTracks']]"); do
    post /commands "{\"type\":\"editing.addClip\",\"sourceAssetID\":\"$asset\",\"trackID\":\"$track\",\"position\":[0,1],\"sourceIn\":[0,1],\"sourceOut\":[$seconds,1]}" > /dev/null
done
report "$tracks clips"

blade_from_to 1 $((10000 / tracks - 1))
report "10,000 clips"

blade_from_to $((10000 / tracks)) $((seconds - 1))
report "100,000 clips"

post /commands "{\"type\":\"project.save\",\"url\":\"file://$out/project\"}" > /dev/null
post /commands "{\"type\":\"project.load\",\"url\":\"file://$out/project\"}" > /dev/null
report "saved and loaded again"

# ORVANTA_TIMED_SAVES=N: N saves more, each once the editor is quiet (as a user saves): the wall time of each
# request, the editor's CPU time (all its threads) and the pages it touched afresh (minor faults) over it.
minor_faults() { awk '{print $10}' "/proc/$pid/stat"; }
for ((i = 1; i <= ${ORVANTA_TIMED_SAVES:-0}; i++)); do
    wait_quiet
    ticks=$(cpu_ticks)
    faults=$(minor_faults)
    started=$(date +%s%N)
    post /commands "{\"type\":\"project.save\",\"url\":\"file://$out/project\"}" > /dev/null
    printf "save %d: %d ms, editor CPU %d ms, %d minor faults\n" "$i" $((($(date +%s%N) - started) / 1000000)) \
        $((($(cpu_ticks) - ticks) * 1000 / $(getconf CLK_TCK))) $(($(minor_faults) - faults))
done

for ((t = 0; t < 100; t++)); do
    post /commands "{\"type\":\"editing.bladeAll\",\"atTime\":[$((2 * t + 1)),2]}" > /dev/null
done
report "after 100 edits"

post /script "$("$python" -c "import json; print(json.dumps([{'type':'undo'}] * 200))")" > /dev/null
report "after 200 undo steps"

clips=$(curl -sf "$url/timeline" | "$python" -c "import json,sys; print(sum(len(t['clips']) for t in json.load(sys.stdin)['videoTracks']))")
echo "clips on the timeline at the end: $clips"
