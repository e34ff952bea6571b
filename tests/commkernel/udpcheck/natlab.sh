#!/usr/bin/env bash
# NAT lab for the UDP check: builds network namespaces joined by veth pairs,
# puts a Linux NAT of one flavour (iptables) in front of a host per flavour,
# runs two check servers on the "internet" side and one check client behind
# each NAT, and compares the NAT status word each client reports with the
# word expected for that flavour.
#
#   natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT
#
# Needs root, ip netns, iptables and nft; exits 77 (skipped) when namespaces
# cannot be made (fails under OXU_NO_SKIP=1), and fails when any NAT flavour
# cannot be built. Every address lives only inside the namespaces made here
# (203.0.113.0/24 stands for the internet, 192.168.N.0/24 for the LANs), and
# every namespace is removed on every way out.
set -u

SERVER_BIN=${1:?usage: natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT}
CLIENT_BIN=${2:?usage: natlab.sh UDPCHECK_SERVER UDPCHECK_CLIENT}

TAG="ucl$$"
NS_INET="${TAG}inet"
SERVER_A=203.0.113.10
SERVER_B=203.0.113.20
# shellcheck source=../natlabcommon.sh
. "$(dirname "$0")/../natlabcommon.sh"

# The address-restricted NAT is made with nftables.
command -v nft >/dev/null || skip "nft is missing (scripts/install-deps installs nftables)"
lab_init "$SERVER_BIN" "$CLIENT_BIN"
lab_make_internet "$SERVER_A" "$SERVER_B"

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

# The two check servers, linked to each other.
check_servers_start "$SERVER_BIN" "$SERVER_A" "$SERVER_B"

HOSTS=()
NAMES=()
EXPECTED=()
i=0
for line in "${FLAVOURS[@]}"; do
    read -r name expected rules <<<"$line"
    i=$((i + 1))
    BUILT_HOST=
    if ! build_flavour "$i" "$rules" 2>"$WORK/build$i.log"; then
        echo "natlab: $name: FAILED, the NAT could not be built: $(tr '\n' ' ' <"$WORK/build$i.log")"
        exit 1
    fi
    HOSTS+=("$BUILT_HOST")
    NAMES+=("$name")
    EXPECTED+=("$expected")
done

check_servers_linked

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
