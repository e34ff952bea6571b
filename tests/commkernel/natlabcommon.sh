# Shared part of the NAT labs: network namespaces joined by veth pairs,
# Linux NATs of several flavours (iptables, nftables) in front of hosts, and
# a clean-up that stops the lab's programs and removes every namespace on
# every way out. Every address lives only inside the namespaces made here
# (203.0.113.0/24 stands for the internet, 192.168.N.0/24 for the LANs).
#
# The sourcing script sets TAG (a short unique prefix), NS_INET (the
# internet namespace's name) and, for the address-dependent and pooled
# flavours, SERVER_B; it calls lab_init with its programs, then
# lab_make_internet with the internet-side addresses. lab_init exits 77
# (skipped) when namespaces cannot be made; under OXU_NO_SKIP=1 it fails.
# shellcheck shell=bash

# shellcheck source=../noskip.sh
. "$(dirname "${BASH_SOURCE[0]}")/../noskip.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/natlab.XXXXXX")
NAMESPACES=()
PIDS=()

cleanup() {
    local pid ns
    # Programs started in the background through in_ns run as children of a
    # subshell: end them first and let the subshell reap them (for a few
    # seconds at most), then end what is left.
    for pid in "${PIDS[@]}"; do
        pkill -TERM -P "$pid" 2>/dev/null
    done
    for _ in $(seq 50); do
        local alive=0
        for pid in "${PIDS[@]}"; do
            kill -0 "$pid" 2>/dev/null && alive=1
        done
        [ $alive = 0 ] && break
        sleep 0.1
    done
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

skip() { skip_or_fail "natlab: $*"; }

make_ns() {
    ip netns add "$1" || return 1
    NAMESPACES+=("$1")
    ip -n "$1" link set lo up
}

in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# lab_init PROGRAM...: the tools, the programs and the internet namespace.
lab_init() {
    [ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces"
    command -v ip >/dev/null || skip "the ip command (iproute2) is missing"
    command -v iptables >/dev/null || skip "iptables is missing (scripts/install-deps installs it)"
    local prog
    for prog in "$@"; do
        [ -x "$prog" ] || { echo "natlab: program not found: $prog"; exit 1; }
    done
    make_ns "$NS_INET" 2>/dev/null || skip "network namespaces cannot be made here"
}

# lab_make_internet ADDRESS...: one bridge holding the addresses.
lab_make_internet() {
    ip -n "$NS_INET" link add br0 type bridge || skip "cannot make a bridge in a namespace"
    ip -n "$NS_INET" link set br0 up
    local a
    for a in "$@"; do
        ip -n "$NS_INET" addr add "$a/24" dev br0
    done
}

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

# Symmetric, but every mapping from a small pool of ports: a new port for
# each destination, all of them near each other. The UDP check sees it as
# 0x30420 or, when a port repeats, 0x20420 (both strategy code 90).
rules_symmetricpool() { # ns wan
    in_ns "$1" iptables -t nat -A POSTROUTING -o wan -p udp -j SNAT --to-source "$2:20000-20015" --random-fully &&
    drop_unsolicited "$1"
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

# check_servers_start PROGRAM A B: two UDP check servers on the internet, at
# addresses A and B, linked to each other.
check_servers_start() {
    in_ns "$NS_INET" "$1" --address "$2" --peer "$3:19302" --unit-id 1 --duration 500 >"$WORK/checkA.log" 2>&1 &
    PIDS+=($!)
    in_ns "$NS_INET" "$1" --address "$3" --peer "$2:19302" --unit-id 2 --duration 500 >"$WORK/checkB.log" 2>&1 &
    PIDS+=($!)
}

# check_servers_linked: waits (15 s at most) until the two check servers have
# linked; ends the lab as failed when they do not.
check_servers_linked() {
    for _ in $(seq 1 150); do
        grep -q "peers ready 1" "$WORK/checkA.log" && grep -q "peers ready 1" "$WORK/checkB.log" && return 0
        sleep 0.1
    done
    echo "natlab: the check servers did not link:"
    cat "$WORK/checkA.log" "$WORK/checkB.log"
    exit 1
}
