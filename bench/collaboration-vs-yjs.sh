#!/usr/bin/env bash
# The replicated array against Yjs's Y.Array on the same editing trace of 259,778 single inserts and deletes
# (written by collaboration-bench), both in this run, then the engine-to-engine figures through a relay.
#
#   bench/collaboration-vs-yjs.sh <build dir>
#
# Yjs comes from npm (package yjs, version 13) into a temporary folder; node must be installed.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <build dir>" >&2
    exit 2
fi
tool=$1/bench/tools/collaboration-bench
[[ -x $tool ]] || { echo "no $tool (build the CollaborationBench target first)" >&2; exit 1; }
command -v node > /dev/null || { echo "node not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" trace "$work/trace.txt"
(cd "$work" && npm install --silent --no-audit --no-fund yjs@13 > /dev/null)
cat > "$work/yjs.mjs" <<'JS'
import * as Y from 'yjs'
import { readFileSync } from 'fs'
const lines = readFileSync(process.argv[2], 'utf8').trim().split('\n')
const ops = lines.map((line) => [line[0] === 'd', Number(line.slice(2))])
const doc = new Y.Doc()
const array = doc.getArray('a')
const start = process.hrtime.bigint()
for (const [isDelete, position] of ops) {
  if (isDelete) array.delete(position, 1)
  else array.insert(position, ['x'])
}
const ms = Number(process.hrtime.bigint() - start) / 1e6
console.log(`yjs Y.Array:         ${ops.length} ops in ${ms.toFixed(1)} ms (${Math.round(ops.length / (ms / 1000))} ops/s), final length ${array.length}`)
JS
"$tool" rga "$work/trace.txt"
node "$work/yjs.mjs" "$work/trace.txt"
"$tool" relay
