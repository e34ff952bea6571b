#!/usr/bin/env bash
# NAT lab for the UDP check: builds network namespaces joined by veth pairs,
# puts a Linux NAT of one flavour (iptables) in front of a host per flavour,
# runs two check servers on the "internet" side and one check client behind
# each NAT, and compares the NAT status word each client reports with the
# word expected for that flavour.
#
#   natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT
#
# Needs root, ip netns and iptables; exits 77 (skipped) when namespaces
# cannot be made. Every address lives only inside the namespaces made here
# (203.0.113.0/24 stands for the internet, 192.168.N.0/24 for the LANs), and
# every namespace is removed on every way out.
set -u

SERVER_BIN=${1:?usage: natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT}
CLIENT_BIN=${2:?usage: natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT}
SKIP=77

TAG="ucl$$"
NS_INET="${TAG}inet"
SERVER_A=203.0.113.10
SERVER_B=203.0.113.20
WORK=$(mktemp -d "${TMPDIR:-/tmp}/natlab.XXXXXX")
NAMESPACES=()
PIDS=()

cleanup() {
    local pid ns
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    for ns in "${NAMESPACES[@]}"; do
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

skip() {
    echo "natlab: SKIPPED: $*"
    exit $SKIP
}

[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces"
command -v ip >/dev/null || skip "the ip command (iproute2) is missing"
command -v iptables >/dev/null || skip "iptables is missing (scripts/install-deps installs it)"
command -v nft >/dev/null || echo "natlab: nft is missing: the address-restricted NAT is left out"
[ -x "$SERVER_BIN" ] && [ -x "$CLIENT_BIN" ] || { echo "natlab: programs not found"; exit 1; }

make_ns() {
    ip netns add "$1" || return 1
    NAMESPACES+=("$1")
    ip -n "$1" link set lo up
}

make_ns "$NS_INET" 2>/dev/null || skip "network namespaces cannot be made here"

in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# The internet: one bridge holding both server addresses.
ip -n "$NS_INET" link add br0 type bridge || skip "cannot make a bridge in a namespace"
ip -n "$NS_INET" link set br0 up
ip -n "$NS_INET" addr add "$SERVER_A/24" dev br0
ip -n "$NS_INET" addr add "$SERVER_B/24" dev br0

# Flavours: name, expected word, NAT rules (a function name; empty for a
# host on the internet itself).
FLAVOURS=(
    "public       0x10410   -"
    "fullcone     0x10120   rules_fullcone"
    "addrrestrict 0x20120   rules_addressrestricted"
    "portrestrict 0x30120   rules_portrestricted"
    "symmetric    0x30420   rules_symmetric"
    "addrdepend   0x30320   rules_addressdependent"
    "pooled       0x1000000 rules_pooled"
)

# Unsolicited packets from outside are dropped before NAT sees them: without
# this, the scouts a server sends to a mapped port would leave conntrack
# entries on the NAT box that make it choose another port later.
drop_unsolicited() {
    in_ns "$1" iptables -t mangle -A PREROUTING -i wan -m conntrack --ctstate NEW -j DROP
}
rules_fullcone() { # ns wan host
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -j SNAT --to-source "$2" &&
    in_ns "$1" iptables -t nat -A PREROUTING -i wan -p udp -j DNAT --to-destination "$3"
}
# Every mapped port open to any port of the addresses it has sent to: a set
# of (remote address, mapped port) filled after source NAT, consulted
# before destination NAT. Needs nftables.
rules_addressrestricted() { # ns wan host
    command -v nft >/dev/null || { echo "nft is missing" >&2; return 1; }
    in_ns "$1" nft -f - <<EOF
table ip lab {
    set seen {
        type ipv4_addr . inet_service
        flags dynamic, timeout
        timeout 2m
    }
    chain filter_in {
        type filter hook prerouting priority -150; policy accept;
        iifname "wan" ct state new meta l4proto udp ip saddr . udp dport != @seen drop
    }
    chain nat_in {
        type nat hook prerouting priority -100; policy accept;
        iifname "wan" meta l4proto udp dnat to $3
    }
    chain nat_out {
        type nat hook postrouting priority 100; policy accept;
        oifname "wan" snat to $2
    }
    chain note_out {
        type filter hook postrouting priority 200; policy accept;
        oifname "wan" meta l4proto udp update @seen { ip daddr . udp sport }
    }
}
EOF
}
rules_portrestricted() {
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -j MASQUERADE && drop_unsolicited "$1"
}
rules_symmetric() {
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -j MASQUERADE --random-fully && drop_unsolicited "$1"
}
# Random ports towards server B only. Linux reuses an existing mapping of the
# same source for a new destination when that mapping is in the rule's range,
# so B's ports come from a range of their own: otherwise the mapping made for
# B would be reused towards A's other port and the NAT would be symmetric.
rules_addressdependent() {
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -p udp -d "$SERVER_B" -j SNAT --to-source "$2:1024-9999" \
        --random-fully &&
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -p udp -j SNAT --to-source "$2:10000-65535" &&
    drop_unsolicited "$1"
}
rules_pooled() { # ns wan host index
    local a="203.0.113.$((110 + 2 * $4))" b="203.0.113.$((111 + 2 * $4))"
    in_ns "$1" ip addr add "$a/32" dev wan && in_ns "$1" ip addr add "$b/32" dev wan &&
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -d "$SERVER_B" -j SNAT --to-source "$b" &&
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -j SNAT --to-source "$a" && drop_unsolicited "$1"
}

# Builds flavour number i and sets BUILT_HOST to its host namespace; fails
# when any part cannot be made.
BUILT_HOST=
build_flavour() {
    local i=$1 rules=$2
    local host="${TAG}h$i" nat="${TAG}n$i"
    make_ns "$host" || return 1
    if [ "$rules" = "-" ]; then
        ip link add "${TAG}p$i" type veth peer name "${TAG}q$i" || return 1
        ip link set "${TAG}p$i" netns "$NS_INET" && ip link set "${TAG}q$i" netns "$host" || return 1
        ip -n "$NS_INET" link set "${TAG}p$i" master br0 up
        ip -n "$host" link set "${TAG}q$i" name eth0
        ip -n "$host" addr add "203.0.113.$((50 + i))/24" dev eth0
        ip -n "$host" link set eth0 up
        BUILT_HOST=$host
        return 0
    fi
    make_ns "$nat" || return 1
    local wan="203.0.113.$((100 + i))" lanNat="192.168.$i.1" lanHost="192.168.$i.2"
    # NAT to internet.
    ip link add "${TAG}w$i" type veth peer name "${TAG}x$i" || return 1
    ip link set "${TAG}w$i" netns "$NS_INET" && ip link set "${TAG}x$i" netns "$nat" || return 1
    ip -n "$NS_INET" link set "${TAG}w$i" master br0 up
    ip -n "$nat" link set "${TAG}x$i" name wan
    ip -n "$nat" addr add "$wan/24" dev wan
    ip -n "$nat" link set wan up
    # Host to NAT.
    ip link add "${TAG}l$i" type veth peer name "${TAG}m$i" || return 1
    ip link set "${TAG}l$i" netns "$nat" && ip link set "${TAG}m$i" netns "$host" || return 1
    ip -n "$nat" link set "${TAG}l$i" name lan
    ip -n "$nat" addr add "$lanNat/24" dev lan
    ip -n "$nat" link set lan up
    ip -n "$host" link set "${TAG}m$i" name eth0
    ip -n "$host" addr add "$lanHost/24" dev eth0
    ip -n "$host" link set eth0 up
    ip -n "$host" route add default via "$lanNat"
    in_ns "$nat" sysctl -qw net.ipv4.ip_forward=1 || return 1
    "$rules" "$nat" "$wan" "$lanHost" "$i" || return 1
    BUILT_HOST=$host
}

# The two check servers, linked to each other.
in_ns "$NS_INET" "$SERVER_BIN" --address "$SERVER_A" --peer "$SERVER_B:19302" --unit-id 1 --duration 300 \
    >"$WORK/serverA.log" 2>&1 &
PIDS+=($!)
in_ns "$NS_INET" "$SERVER_BIN" --address "$SERVER_B" --peer "$SERVER_A:19302" --unit-id 2 --duration 300 \
    >"$WORK/serverB.log" 2>&1 &
PIDS+=($!)

HOSTS=()
NAMES=()
EXPECTED=()
i=0
for line in "${FLAVOURS[@]}"; do
    read -r name expected rules <<<"$line"
    i=$((i + 1))
    BUILT_HOST=
    if ! build_flavour "$i" "$rules" 2>"$WORK/build$i.log"; then
        echo "natlab: $name: SKIPPED, the NAT could not be built: $(tr '\n' ' ' <"$WORK/build$i.log")"
        continue
    fi
    HOSTS+=("$BUILT_HOST")
    NAMES+=("$name")
    EXPECTED+=("$expected")
done
[ ${#HOSTS[@]} -gt 0 ] || skip "no NAT flavour could be built"

ready=0
for _ in $(seq 1 150); do
    if grep -q "peers ready 1" "$WORK/serverA.log" && grep -q "peers ready 1" "$WORK/serverB.log"; then
        ready=1
        break
    fi
    sleep 0.1
done
if [ $ready -ne 1 ]; then
    echo "natlab: the check servers did not link:"
    cat "$WORK/serverA.log" "$WORK/serverB.log"
    exit 1
fi

# One client behind each NAT, all at once.
CLIENT_PIDS=()
for k in "${!HOSTS[@]}"; do
    in_ns "${HOSTS[$k]}" "$CLIENT_BIN" --server "$SERVER_A" --timeout 90 >"$WORK/client$k.log" 2>&1 &
    CLIENT_PIDS+=($!)
    PIDS+=($!)
done
for pid in "${CLIENT_PIDS[@]}"; do
    wait "$pid"
done

failed=0
printf '%-13s %-10s %-10s %s\n' flavour expected status result
for k in "${!HOSTS[@]}"; do
    out=$(cat "$WORK/client$k.log")
    status=$(sed -n 's/.*status=\(0x[0-9a-f]*\).*/\1/p' <<<"$out")
    verdict=ok
    if [ "$status" != "${EXPECTED[$k]}" ]; then
        verdict="MISMATCH ($out)"
        failed=1
    fi
    printf '%-13s %-10s %-10s %s\n' "${NAMES[$k]}" "${EXPECTED[$k]}" "${status:-none}" "$verdict"
done
exit $failed
