#!/usr/bin/env bash
# "/timeline" right after an edit, what a user waits for: the slowest of eight requests at once (and one alone) on a
# timeline of 100,000 clips (ORVANTA_BURST_CLIPS), each burst after an edit made through "/script", so that no
# request has made its reply yet, beside nginx's slowest of eight serving the same bytes (goal: ≤ 1.2×); and the same
# burst again at once after it ("kept": the text is kept and only sent), which tells the sending from the making. The
# edit adds a track and undoes it at the next burst; ORVANTA_BURST_EDIT=blade makes it a blade through every track
# (undone likewise), an edit of the clips themselves. The client checks that every reply is whole, and ours the same bytes as
# nginx's once the edit is undone, before it prints a figure. The peer is nginx serving the same bytes as a file (its leanest ordinary form: two
# workers, sendfile, no log), timed by the same client in the same runs. Both servers are pinned to the same
# two processors (ORVANTA_SERVER_CPUS, 2,3 by default), the client (timeline_burst_client.py) to the others
# (ORVANTA_CLIENT_CPUS, 0,1,4-7): on two processors of its own, reading eight replies of 18.6 MB, the client
# rather than either server would set the pace.
#
#   bench/timeline-after-edit-vs-nginx.sh <build dir> [runs]      (5 by default, after one warm-up)
#
# nginx comes from Debian's package of that name (not among scripts/install-deps: installing it may start
# a service); NGINX names another binary.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <build dir> [runs]" >&2
    exit 2
fi
server=$1/bench/tools/remote-control-server
runs=${2:-5}
clips=${ORVANTA_BURST_CLIPS:-100000}
server_cpus=${ORVANTA_SERVER_CPUS:-2,3}
client_cpus=${ORVANTA_CLIENT_CPUS:-0,1,4-7}
nginx=${NGINX:-nginx}
peer_port=${ORVANTA_PEER_PORT:-18351}
[[ -x $server ]] || { echo "no $server (build the RemoteControlServer target first)" >&2; exit 1; }
command -v "$nginx" > /dev/null || { echo "nginx not found (apt-get install nginx, or NGINX=<binary>)" >&2; exit 1; }

out=$(mktemp -d)
pid=""
peer=""
cleanup() {
    for server in $peer $pid; do
        kill "$server" 2> /dev/null || true
        wait "$server" 2> /dev/null || true
    done
    rm -rf "$out"
}
trap cleanup EXIT

taskset -c "$server_cpus" "$server" --clips "$clips" --max-connections 32 > "$out/server.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
    grep -qs "listening on" "$out/server.log" && break
    kill -0 "$pid" 2> /dev/null || { cat "$out/server.log" >&2; exit 1; }
    sleep 0.1
done
port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$out/server.log")
[[ -n $port ]] || { cat "$out/server.log" >&2; exit 1; }

# The peer serves the very bytes of our reply. Its workers run as another user: the folder must be readable.
chmod 755 "$out"
mkdir -p "$out/www" "$out/logs"
curl -sf "http://127.0.0.1:$port/timeline" -o "$out/www/timeline"
chmod -R a+rX "$out/www"
cat > "$out/nginx.conf" << EOF
worker_processes 2;
daemon off;
pid $out/nginx.pid;
error_log $out/logs/error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nodelay on;
    keepalive_timeout 0;
    default_type application/json;
    client_body_temp_path $out/logs;
    proxy_temp_path $out/logs;
    fastcgi_temp_path $out/logs;
    uwsgi_temp_path $out/logs;
    scgi_temp_path $out/logs;
    server {
        listen 127.0.0.1:$peer_port;
        root $out/www;
    }
}
EOF
taskset -c "$server_cpus" "$nginx" -p "$out" -c "$out/nginx.conf" > "$out/logs/nginx.out" 2>&1 &
peer=$!
for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$peer_port/timeline" && break
    kill -0 "$peer" 2> /dev/null || { cat "$out/logs/nginx.out" "$out/logs/error.log" >&2; exit 1; }
    sleep 0.1
done

echo "clips $clips, reply $(wc -c < "$out/www/timeline") bytes, servers on CPUs $server_cpus, client on $client_cpus"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$client_cpus" "${PYTHON:-python3}" "$(dirname "$0")/timeline_burst_client.py" "$port" "$peer_port" "$runs" 1,8
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
