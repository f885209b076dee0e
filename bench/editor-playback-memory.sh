#!/usr/bin/env bash
# Resident memory of the editor around playback of real video, driven through its remote-control server: a
# 20 s 1080p30 H.264 file (testsrc2) imported and placed on one video track, then 3 s played, a pause, 3 s
# more and a pause. After each stage it waits until the editor is quiet (under 5 % of a core over two
# seconds in a row) and prints VmRSS and VmHWM from /proc.
#
#   bench/editor-playback-memory.sh <build dir> [port [editor options...]]      (port 18340 by default)
set -euo pipefail

# shellcheck source=bench/editor-remote.sh
source "$(dirname "${BASH_SOURCE[0]}")/editor-remote.sh"
ffmpeg -loglevel error -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 -c:v libx264 -pix_fmt yuv420p "$out/clip.mp4"
start_editor

play_for() {  # <seconds>: plays, then pauses
    post /commands '{"type":"playback.play"}' > /dev/null
    sleep "$1"
    post /commands '{"type":"playback.pause"}' > /dev/null
}

printf "%-28s %10s %10s\n" stage "VmRSS MB" "VmHWM MB"
report "empty project"

asset=$(post /import "{\"urls\":[\"$out/clip.mp4\"]}" | "$python" -c "import json,sys; print(json.load(sys.stdin)['assets'][0]['id'])")
post /script '[{"type":"addTrack","trackType":"video","index":0}]' > /dev/null
track=$(curl -sf "$url/timeline" | "$python" -c "import json,sys; print(json.load(sys.stdin)['videoTracks'][0]['id'])")
post /commands "{\"type\":\"editing.addClip\",\"sourceAssetID\":\"$asset\",\"trackID\":\"$track\",\"position\":[0,1],\"sourceIn\":[0,1],\"sourceOut\":[20,1]}" > /dev/null
report "one 1080p clip, paused"

play_for 3
report "played 3 s, paused"

play_for 3
report "played 3 s more, paused"
echo "transport at the end: $(curl -sf "$url/transport")"
