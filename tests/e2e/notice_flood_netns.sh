#!/usr/bin/env bash
# notice_flood_netns.sh BIN_DIR [RATE] [SECONDS] [presence|profile|both]
#
# A user on a 1 Mbit/s link (the real logic client, logic-cli, signed in as
# Alice, who watches her friend Bob) stays signed in while Bob changes his
# presence or profile RATE times a second (default 20000) for SECONDS
# (default 15), and hears Bob's last presence. The service runs in a network
# namespace of its own, Bob beside it; Alice in another one behind a veth
# pair shaped to 1 Mbit/s both ways (tbf). Needs root; exit 77 when
# namespaces cannot be made (a failure under OXU_NO_SKIP=1), 1 when Alice
# lost her sign-in or did not hear Bob's last presence. OXU_SERVICE names
# another service program to try (the libraries still come from BIN_DIR);
# NOTICE_FLOOD_KEEP a folder to keep the programs' output in.
set -u
BIN=$(cd "${1:?BIN_DIR}" && pwd)
RATE=${2:-20000}
SECONDS_=${3:-15}
WHAT=${4:-presence}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../noskip.sh
. "$HERE/../noskip.sh"
TAG="nf$$"
NS_S="${TAG}s"
NS_V="${TAG}v"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/noticeflood.XXXXXX")
PIDS=()
cleanup() {
    local pid
    [ -n "${NOTICE_FLOOD_KEEP:-}" ] && mkdir -p "$NOTICE_FLOOD_KEEP" && cp "$WORK"/*.log "$NOTICE_FLOOD_KEEP"/
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    ip netns del "$NS_S" 2>/dev/null
    ip netns del "$NS_V" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || skip_or_fail "notice flood: needs root for network namespaces"
command -v tc >/dev/null || skip_or_fail "notice flood: tc is missing"
ip netns add "$NS_S" 2>/dev/null || skip_or_fail "notice flood: network namespaces cannot be made"
ip netns add "$NS_V" || exit 1
ip -n "$NS_S" link set lo up
ip -n "$NS_V" link set lo up
ip link add "${TAG}a" netns "$NS_S" type veth peer name "${TAG}b" netns "$NS_V" || exit 1
ip -n "$NS_S" addr add 10.98.0.1/24 dev "${TAG}a"
ip -n "$NS_V" addr add 10.98.0.2/24 dev "${TAG}b"
ip -n "$NS_S" link set "${TAG}a" up
ip -n "$NS_V" link set "${TAG}b" up
for side in "$NS_S ${TAG}a" "$NS_V ${TAG}b"; do
    set -- $side
    ip netns exec "$1" tc qdisc add dev "$2" root tbf rate 1mbit burst 16kbit latency 200ms || exit 1
done

cat >"$WORK/seed.json" <<'EOF'
{
  "accounts": [
    {"login": "10001", "password": "alpha-pass", "nickname": "Alice"},
    {"login": "10002", "password": "bravo-pass", "nickname": "Bob"}
  ],
  "friends": [ {"owner": "10001", "friend": "10002"}, {"owner": "10002", "friend": "10001"} ]
}
EOF
ip netns exec "$NS_S" env OXU_PROGRAM_DIR="$BIN" "${OXU_SERVICE:-$BIN/oxu-service}" --db "$WORK/service.db" --seed "$WORK/seed.json" \
    --listen 10.98.0.1 --admin "$WORK/admin.sock" >"$WORK/service.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q listening "$WORK/service.log" && break; sleep 0.1; done
grep -q listening "$WORK/service.log" || { cat "$WORK/service.log"; exit 1; }
admin() { python3 -c 'import socket,sys
s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2]+"\n").encode())
print(s.makefile().readline().strip())' "$WORK/admin.sock" "$1"; }

# Alice first, then Bob signs in and starts.
STAY=$((SECONDS_ + 30))
ip netns exec "$NS_V" env OXU_PROGRAM_DIR="$BIN" "$BIN/logic-cli" --server 10.98.0.1 --stay "$STAY" \
    --timeout $((STAY + 30)) 10001 alpha-pass >"$WORK/alice.log" 2>&1 &
ALICE=$!
PIDS+=($ALICE)
for _ in $(seq 100); do [ "$(admin 'online 10001')" = yes ] && break; sleep 0.1; done
sleep 2
START=$(date +%s.%N)
ip netns exec "$NS_S" python3 "$HERE/notice_flood.py" 10.98.0.1 10002 bravo-pass "$RATE" "$SECONDS_" "$WHAT" \
    >"$WORK/bob.log" 2>&1 &
BOB=$!
PIDS+=($BOB)
# Alice's sign-in and what waits for her, twice a second, until Bob is done.
lost=""
most_backlog=0
most_held=0
while kill -0 "$BOB" 2>/dev/null; do
    if [ -z "$lost" ] && [ "$(admin 'online 10001')" != yes ]; then
        lost=$(awk -v a="$(date +%s.%N)" -v b="$START" 'BEGIN { printf "%.1f", a - b }')
    fi
    # What waits for her at the service (an older service does not say).
    read -r backlog held <<<"$(admin 'waiting 10001')"
    case "$backlog" in ''|*[!0-9-]*) ;; *) [ "$backlog" -gt "$most_backlog" ] && most_backlog=$backlog ;; esac
    case "$held" in ''|*[!0-9]*) ;; *) [ "$held" -gt "$most_held" ] && most_held=$held ;; esac
    sleep 0.5
done
echo "alice: at most $most_backlog bytes waited at her relay connection, $most_held notices held back for her"
cat "$WORK/bob.log"
ONLINE_AFTER=$(admin 'online 10001')
echo "alice: online after the flood ($(awk -v a="$(date +%s.%N)" -v b="$START" 'BEGIN { printf "%.1f", a - b }')s): $ONLINE_AFTER"
wait "$ALICE"
ALICE_CODE=$?
HEARD=$(grep -ac "presence of" "$WORK/alice.log")
echo "alice: exit $ALICE_CODE (0 stayed signed in, 3 signed out by the service)"
echo "alice: heard $HEARD presence notices; the last two: $(grep -a "presence of" "$WORK/alice.log" | tail -2 | tr '\n' ' ')"
[ -n "$lost" ] && echo "alice: lost her sign-in ${lost}s after the flood began"
grep -a "does not read\|gives way" "$WORK/service.log" | head -5
if [ "$ALICE_CODE" -ne 0 ] || [ -n "$lost" ] || [ "$ONLINE_AFTER" != yes ]; then
    exit 1
fi
# Bob's last presence, then off line when he went.
[ "$(grep -a "presence of" "$WORK/alice.log" | tail -2 | tr '\n' ' ')" = "presence of 2: 4 presence of 2: 1 " ] \
    || { echo "alice did not hear Bob's last presence"; exit 1; }
exit 0
