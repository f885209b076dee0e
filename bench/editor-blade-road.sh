#!/usr/bin/env bash
# The time a script takes to blade every second of long clips through the editor's remote-control server, as
# bench/editor-scale-memory.sh makes its clips: the offscreen editor, a still image imported, ORVANTA_SCALE_TRACKS
# video tracks (2 by default) with one clip of ORVANTA_ROAD_SECONDS seconds each (5,000 by default), then
# "bladeAll" at every second in requests of 500 entries (POST /script). Prints the seconds each request took
# and the clips on the timeline after it: a time per request that grows with the clips shows a cost per blade
# that grows with the timeline.
#
#   bench/editor-blade-road.sh <build dir> [port [editor options...]]      (port 18340 by default)
set -euo pipefail

# shellcheck source=bench/editor-remote.sh
source "$(dirname "${BASH_SOURCE[0]}")/editor-remote.sh"
ffmpeg -loglevel error -f lavfi -i color=c=gray:s=320x240 -frames:v 1 "$out/still.png"
start_editor

tracks=${ORVANTA_SCALE_TRACKS:-2}
seconds=${ORVANTA_ROAD_SECONDS:-5000}
asset=$(post /import "{\"urls\":[\"$out/still.png\"]}" | "$python" -c "import json,sys; print(json.load(sys.stdin)['assets'][0]['id'])")
post /script "$("$python" -c "import json,sys; print(json.dumps([{'type':'addTrack','trackType':'video','index':i} for i in range(int(sys.argv[1]))]))" "$tracks")" > /dev/null
for track in $(curl -sf "$url/timeline" | "$python" -c "import json,sys; [print(t['id']) for t in json.load(sys.stdin)['videoTracks']]"); do
    post /commands "{\"type\":\"editing.addClip\",\"sourceAssetID\":\"$asset\",\"trackID\":\"$track\",\"position\":[0,1],\"sourceIn\":[0,1],\"sourceOut\":[$seconds,1]}" > /dev/null
done

printf "%10s %12s\n" clips "seconds"
first=1
while ((first < seconds)); do
    last=$((first + 499 < seconds - 1 ? first + 499 : seconds - 1))
    body=$("$python" -c "import json,sys; print(json.dumps([{'type':'bladeAll','time':t} for t in range(int(sys.argv[1]), int(sys.argv[2]) + 1)]))" "$first" "$last")
    started=$(date +%s.%N)
    post /script "$body" > /dev/null
    ended=$(date +%s.%N)
    printf "%10d %12.3f\n" $(((last + 1) * tracks)) "$(echo "$ended - $started" | bc)"
    first=$((last + 1))
done
