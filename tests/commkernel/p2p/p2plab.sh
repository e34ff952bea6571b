#!/usr/bin/env bash
# NAT lab for P2P sessions: members behind Linux NATs in network namespaces
# set up their P2P sessions through a conference server on the "internet"
# and exchange numbered messages; each receiver checks that it got exactly
# the sequence it was sent.
#   cone pair:      two port-restricted cone NATs; each member first runs the
#                   UDP check against two check servers, and the NAT status
#                   and public address it finds are what its own and its
#                   peer's set-up use. The direct path comes up by the regular
#                   exchange, the data goes directly (the server's packet
#                   counter stays flat while it flows) and the P2P logs show
#                   the set-up PDUs.
#   symmetric pair: two symmetric NATs; no direct path, the data goes
#                   through the transfer unit (whose packet counter grows by
#                   at least every message while it flows).
#   cone-symmetric: a port-restricted cone and a symmetric NAT whose ports
#                   come from a small pool; LuckyTry's scan and burst find
#                   the direct path (no transfer unit is configured).
#
#   p2plab.sh P2PLAB_SERVER P2PLAB_MEMBER UDPCHECK_SERVER UDPCHECK_CLIENT
#
# Needs root, ip netns and iptables; exits 77 (skipped) when namespaces
# cannot be made (fails under OXU_NO_SKIP=1).
set -u

USAGE="usage: p2plab.sh P2PLAB_SERVER P2PLAB_MEMBER UDPCHECK_SERVER UDPCHECK_CLIENT"
SERVER_BIN=${1:?$USAGE}
MEMBER_BIN=${2:?$USAGE}
CHECK_SERVER_BIN=${3:?$USAGE}
CHECK_CLIENT_BIN=${4:?$USAGE}
COUNT=${P2PLAB_COUNT:-200}

TAG="p2l$$"
NS_INET="${TAG}inet"
SERVER_B=203.0.113.250 # unused by the flavours below
# shellcheck source=../natlabcommon.sh
. "$(dirname "$0")/../natlabcommon.sh"

lab_init "$SERVER_BIN" "$MEMBER_BIN" "$CHECK_SERVER_BIN" "$CHECK_CLIENT_BIN"
# One conference server (with its transfer unit) per scenario, so that each
# scenario's server traffic is counted apart. The NAT columns are the status
# each member is told, or with "detect" the status its UDP check must find.
SCENARIOS=(
    "cone      203.0.113.10 rules_portrestricted 0x30120 rules_portrestricted 0x30120 direct unit detect"
    "symmetric 203.0.113.11 rules_symmetric      0x30420 rules_symmetric      0x30420 relay  unit -"
    "conesym   203.0.113.12 rules_portrestricted 0x30120 rules_symmetricpool  0x30420 direct -    -"
)
CHECK_A=203.0.113.20
CHECK_B=203.0.113.21
lab_make_internet 203.0.113.10 203.0.113.11 203.0.113.12 "$CHECK_A" "$CHECK_B"
CONF_PORT=19990
UNIT_PORT=19991

# counter ADDRESS [PORT]: UDP packets the address (at that port) has received.
counter() {
    in_ns "$NS_INET" iptables -L "COUNT_${1//./_}${2:+_$2}" -v -x -n | awk 'NR == 3 {print $1}'
}
# count_into ADDRESS [PORT]: counts those packets in a chain of their own.
count_into() {
    local chain="COUNT_${1//./_}${2:+_$2}"
    in_ns "$NS_INET" iptables -N "$chain" &&
    in_ns "$NS_INET" iptables -A "$chain" -j RETURN &&
    in_ns "$NS_INET" iptables -A INPUT -p udp -d "$1" ${2:+--dport "$2"} -j "$chain"
}

# The two UDP check servers, linked to each other.
check_servers_start "$CHECK_SERVER_BIN" "$CHECK_A" "$CHECK_B"

declare -A HOST LAN WAN
i=0
for line in "${SCENARIOS[@]}"; do
    read -r name server rulesA natA rulesB natB expect unit _ <<<"$line"
    count_into "$server" || { echo "p2plab: $name: the packet counters could not be made"; exit 1; }
    count_into "$server" "$UNIT_PORT" || { echo "p2plab: $name: the packet counters could not be made"; exit 1; }
    mkdir -p "$WORK/$name"
    in_ns "$NS_INET" "$SERVER_BIN" --address "$server" --conf-port $CONF_PORT --unit-port $UNIT_PORT \
        --members-file "$WORK/$name/members.txt" --duration 400 >"$WORK/$name/server.log" 2>&1 &
    PIDS+=($!)
    for side in A B; do
        i=$((i + 1))
        rules=rules$side
        BUILT_HOST=
        if ! build_flavour "$i" "${!rules}" 2>"$WORK/build$i.log"; then
            echo "p2plab: $name: the NAT could not be built: $(tr '\n' ' ' <"$WORK/build$i.log")"
            exit 1
        fi
        HOST[$name$side]=$BUILT_HOST
        LAN[$name$side]=192.168.$i.2
        WAN[$name$side]=203.0.113.$((100 + i))
    done
done
for line in "${SCENARIOS[@]}"; do
    read -r name server _ <<<"$line"
    for _ in $(seq 1 100); do
        grep -q LISTENING "$WORK/$name/server.log" && break
        sleep 0.1
    done
    grep -q LISTENING "$WORK/$name/server.log" || { echo "p2plab: $name: server did not start"; cat "$WORK/$name/server.log"; exit 1; }
done

check_servers_linked

# The detecting members' own UDP checks, all at once: what each finds is
# the NAT status and public address of its set-up and of its peer's.
failed=0
declare -A CPID
for line in "${SCENARIOS[@]}"; do
    read -r name _ _ _ _ _ _ _ detect <<<"$line"
    [ "$detect" = detect ] || continue
    for side in A B; do
        in_ns "${HOST[$name$side]}" "$CHECK_CLIENT_BIN" --server "$CHECK_A" --timeout 90 \
            >"$WORK/$name/check$side.log" 2>&1 &
        CPID[$name$side]=$!
        PIDS+=($!)
    done
done
declare -A NAT
for line in "${SCENARIOS[@]}"; do
    read -r name _ _ natA _ natB _ _ detect <<<"$line"
    NAT[${name}A]=$natA
    NAT[${name}B]=$natB
    [ "$detect" = detect ] || continue
    for side in A B; do
        wait "${CPID[$name$side]}"
        out=$(cat "$WORK/$name/check$side.log")
        status=$(sed -n 's/.*status=\(0x[0-9a-f]*\).*/\1/p' <<<"$out")
        wan=$(sed -n 's/.* wan=\([0-9.]*\):.*/\1/p' <<<"$out")
        printf 'p2plab: %-10s member %s  UDP check: status %s, public address %s (NAT %s)\n' "$name" "$side" \
            "${status:-none}" "${wan:-none}" "${WAN[$name$side]}"
        if [ "$status" != "${NAT[$name$side]}" ] || [ "$wan" != "${WAN[$name$side]}" ]; then
            echo "p2plab: $name: member $side's UDP check found the wrong NAT: $out"
            failed=1
        fi
        NAT[$name$side]=${status:-0}
        WAN[$name$side]=${wan:-0.0.0.0}
    done
done
[ $failed = 0 ] || exit 1

# Both members of every scenario at once.
declare -A MPID
for line in "${SCENARIOS[@]}"; do
    read -r name server _ _ _ _ _ unit _ <<<"$line"
    unitArgs=()
    [ "$unit" = unit ] && unitArgs=(--transfer-unit "$server:$UNIT_PORT")
    for side in A B; do
        if [ $side = A ]; then own=201; peer=202; other=B; else own=202; peer=201; other=A; fi
        dir="$WORK/$name/member$side"
        mkdir -p "$dir/debuginfo"
        in_ns "${HOST[$name$side]}" env OXU_PROGRAM_DIR="$dir" "$MEMBER_BIN" --local "${LAN[$name$side]}" --unit $own \
            --nat "${NAT[$name$side]}" --wan "${WAN[$name$side]}" --server "$server:$CONF_PORT" \
            --peer "$peer:${NAT[$name$other]}:${WAN[$name$other]}:${LAN[$name$other]}" "${unitArgs[@]}" \
            --members-file "$WORK/$name/members.txt" --count "$COUNT" --duration 240 >"$dir/out.log" 2>&1 &
        MPID[$name$side]=$!
        PIDS+=($!)
    done
done

# Each pair's server and transfer unit counters: once both links are up
# (before the data), and after it.
declare -A BEFORE BEFORE_UNIT
for _ in $(seq 1 1200); do
    waiting=0
    for line in "${SCENARIOS[@]}"; do
        read -r name server _ <<<"$line"
        [ -n "${BEFORE[$name]:-}" ] && continue
        if grep -q '^LINK' "$WORK/$name/memberA/out.log" && grep -q '^LINK' "$WORK/$name/memberB/out.log"; then
            BEFORE[$name]=$(counter "$server")
            BEFORE_UNIT[$name]=$(counter "$server" "$UNIT_PORT")
        else
            waiting=1
        fi
    done
    [ $waiting = 0 ] && break
    sleep 0.1
done

for line in "${SCENARIOS[@]}"; do
    read -r name _ _ _ _ _ expect _ <<<"$line"
    for side in A B; do
        wait "${MPID[$name$side]}"
        rc=$?
        out="$WORK/$name/member$side/out.log"
        link=$(sed -n 's/^LINK //p' "$out")
        got=$(sed -n 's/^SENT .* RECEIVED //p' "$out")
        order=$(sed -n 's/^ORDER //p' "$out")
        verdict=ok
        if [ $rc -ne 0 ] || [ "$link" != "$expect" ] || [ "${got:-0}" != "$COUNT" ] || [ "$order" != ok ]; then
            verdict="FAILED (exit $rc): $(tr '\n' ' ' <"$out")"
            failed=1
        fi
        printf 'p2plab: %-10s member %s  link %-7s received %4s of %s, order %s  %s\n' "$name" "$side" \
            "${link:-none}" "${got:-0}" "$COUNT" "${order:-none}" "$verdict"
    done
done

# Direct data passes the server by: while COUNT messages went each way its
# counter moved only by the members' keep-alive reports. Relayed data passes
# the transfer unit: its counter grew by at least every message.
for line in "${SCENARIOS[@]}"; do
    read -r name server _ _ _ _ expect unit _ <<<"$line"
    if [ -z "${BEFORE[$name]:-}" ]; then
        echo "p2plab: $name: the links never came up"
        failed=1
        continue
    fi
    delta=$(($(counter "$server") - BEFORE[$name]))
    unitDelta=$(($(counter "$server" "$UNIT_PORT") - BEFORE_UNIT[$name]))
    echo "p2plab: $name: server packets during the data: $delta, of them to the transfer unit: $unitDelta" \
        "(messages: $((2 * COUNT)))"
    if [ "$expect" = direct ] && [ "$delta" -ge $((COUNT / 10)) ]; then
        echo "p2plab: $name: the data went through the server"
        failed=1
    fi
    if [ "$expect" = relay ] && [ "$unitDelta" -lt $((2 * COUNT)) ]; then
        echo "p2plab: $name: the data did not go through the transfer unit"
        failed=1
    fi
done
# The set-up PDUs in the cone members' P2P logs.
for side in A B; do
    log="$WORK/cone/member$side/debuginfo/P2PAbout.log"
    for line in "SendShowYouMyInfoAndIWaitYourConnection_Request" "DealwithSuccessOrSuccessAnnouncementDirectlyRequest: Call P2PConnectionSetupComplete"; do
        if ! grep -q "$line" "$log" 2>/dev/null; then
            echo "p2plab: cone member $side: \"$line\" missing from P2PAbout.log"
            failed=1
        fi
    done
done
grep -q "GiveDestMyPortInfo_LuckyTry" "$WORK/conesym/memberA/debuginfo/P2PAbout.log" 2>/dev/null ||
    { echo "p2plab: conesym: no LuckyTry in member A's log"; failed=1; }
if [ -n "${P2PLAB_KEEP:-}" ]; then
    cp -r "$WORK" "$P2PLAB_KEEP"
fi
exit $failed
