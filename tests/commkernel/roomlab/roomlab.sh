#!/usr/bin/env bash
# roomlab.sh SERVICE_BINARY frames|backlog [PROBES]: a lab, by hand, for the
# room the service's listening ports share, on the built service in network
# namespaces of its own (as root): S runs the service, A holds the
# attackers' addresses (203.0.113.10-140), H an honest user on a link of
# 1 Mbit/s each way (198.51.100.2).
#   frames:  288 connections of 9 addresses keep 64 KB frames short of their
#            end and send them afresh every half second, in one burst, then
#            come back when closed (hoard.py); meanwhile the user uploads
#            PROBES 64 KB frames at her own pace, each standing still for a
#            second halfway (probe.py). Prints the probes lost.
#   backlog: 120 connections without an account pipeline requests the
#            service refuses and read 4 KB a second each (slowread.py);
#            prints the service's resident size before and at its peak.
# Everything it makes is removed on the way out.
set -u
[ $# -ge 2 ] || { echo "usage: $0 SERVICE_BINARY frames|backlog [PROBES]" >&2; exit 2; }
SVC=$1 MODE=$2 PROBES=${3:-14}
HERE=$(cd "$(dirname "$0")" && pwd)
TAG=rl$$
S=${TAG}s A=${TAG}a H=${TAG}h
WORK=$(mktemp -d "${TMPDIR:-/tmp}/roomlab.XXXXXX")
SPID=
cleanup() {
    [ -n "$SPID" ] && kill "$SPID" 2>/dev/null && wait "$SPID" 2>/dev/null
    for n in $S $A $H; do ip netns del $n 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
for n in $S $A $H; do ip netns add $n || exit 1; ip -n $n link set lo up; done
ip link add ${TAG}sa netns $S type veth peer name ${TAG}as netns $A
ip link add ${TAG}sh netns $S type veth peer name ${TAG}hs netns $H
ip -n $S addr add 203.0.113.1/24 dev ${TAG}sa && ip -n $S link set ${TAG}sa up
ip -n $S addr add 198.51.100.1/24 dev ${TAG}sh && ip -n $S link set ${TAG}sh up
for i in $(seq 10 140); do ip -n $A addr add 203.0.113.$i/24 dev ${TAG}as; done
ip -n $A link set ${TAG}as up
ip -n $H addr add 198.51.100.2/24 dev ${TAG}hs && ip -n $H link set ${TAG}hs up
ip netns exec $H tc qdisc add dev ${TAG}hs root tbf rate 1mbit burst 16kb latency 400ms
ip netns exec $S tc qdisc add dev ${TAG}sh root tbf rate 1mbit burst 16kb latency 400ms
ip netns exec $S "$SVC" --db "$WORK/db.sqlite" --listen 0.0.0.0 --admin "$WORK/admin.sock" > "$WORK/service.log" 2>&1 &
SPID=$!
sleep 1.5
rss() { awk '/VmRSS/{print $2}' /proc/$SPID/status; }
case $MODE in
frames)
    seconds=$((PROBES * 5 + 10))
    ip netns exec $A python3 "$HERE/hoard.py" 203.0.113.1 18987 $seconds 10 9 32 &
    hoard=$!
    sleep 6
    ip netns exec $H python3 "$HERE/probe.py" 198.51.100.1 18987 "$PROBES"
    wait $hoard
    ;;
backlog)
    idle=$(rss) peak=0
    ip netns exec $A python3 "$HERE/slowread.py" 203.0.113.1 18987 50 120 &
    reader=$!
    for _ in $(seq 52); do
        r=$(rss) && [ "$r" -gt "$peak" ] && peak=$r
        sleep 1
    done
    wait $reader
    echo "service resident size: ${idle} kB idle, ${peak} kB at the peak"
    ;;
*) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
