#!/usr/bin/env bash
# NAT lab for P2P sessions: members behind Linux NATs in network namespaces
# set up their P2P sessions through a conference server on the "internet"
# and exchange numbered messages.
#   cone pair:      two port-restricted cone NATs; the direct path comes up
#                   by the regular exchange, the data goes directly (the
#                   server's packet counter stays flat while it flows) and
#                   the P2P logs show the set-up PDUs.
#   symmetric pair: two symmetric NATs; no direct path, the data goes
#                   through the transfer unit.
#   cone-symmetric: a port-restricted cone and a symmetric NAT whose ports
#                   come from a small pool; LuckyTry's scan and burst find
#                   the direct path (no transfer unit is configured).
#
#   p2plab.sh P2PLAB_SERVER P2PLAB_MEMBER
#
# Needs root, ip netns and iptables; exits 77 (skipped) when namespaces
# cannot be made (fails under OXU_NO_SKIP=1).
set -u

SERVER_BIN=${1:?usage: p2plab.sh P2PLAB_SERVER P2PLAB_MEMBER}
MEMBER_BIN=${2:?usage: p2plab.sh P2PLAB_SERVER P2PLAB_MEMBER}
COUNT=${P2PLAB_COUNT:-200}

TAG="p2l$$"
NS_INET="${TAG}inet"
SERVER_B=203.0.113.250 # unused by the flavours below
# shellcheck source=../natlabcommon.sh
. "$(dirname "$0")/../natlabcommon.sh"

lab_init "$SERVER_BIN" "$MEMBER_BIN"
# One conference server (with its transfer unit) per scenario, so that each
# scenario's server traffic is counted apart.
SCENARIOS=(
    "cone      203.0.113.10 rules_portrestricted 0x30120 rules_portrestricted 0x30120 direct unit"
    "symmetric 203.0.113.11 rules_symmetric      0x30420 rules_symmetric      0x30420 relay  unit"
    "conesym   203.0.113.12 rules_portrestricted 0x30120 rules_symmetricpool  0x30420 direct -"
)
lab_make_internet 203.0.113.10 203.0.113.11 203.0.113.12
CONF_PORT=19990
UNIT_PORT=19991

counter() { # server address: UDP packets it has received
    in_ns "$NS_INET" iptables -L INPUT -v -x -n | awk -v a="$1" '$0 ~ a {print $1; exit}'
}

declare -A HOST LAN WAN
i=0
for line in "${SCENARIOS[@]}"; do
    read -r name server rulesA natA rulesB natB expect unit <<<"$line"
    in_ns "$NS_INET" iptables -A INPUT -p udp -d "$server" -j ACCEPT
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

# Both members of every scenario at once.
declare -A MPID
for line in "${SCENARIOS[@]}"; do
    read -r name server _ natA _ natB _ unit <<<"$line"
    unitArgs=()
    [ "$unit" = unit ] && unitArgs=(--transfer-unit "$server:$UNIT_PORT")
    for side in A B; do
        if [ $side = A ]; then own=201; peer=202; nat=$natA; peerNat=$natB; other=B; else own=202; peer=201; nat=$natB; peerNat=$natA; other=A; fi
        dir="$WORK/$name/member$side"
        mkdir -p "$dir/debuginfo"
        in_ns "${HOST[$name$side]}" env OXU_PROGRAM_DIR="$dir" "$MEMBER_BIN" --local "${LAN[$name$side]}" --unit $own \
            --nat "$nat" --wan "${WAN[$name$side]}" --server "$server:$CONF_PORT" \
            --peer "$peer:$peerNat:${WAN[$name$other]}:${LAN[$name$other]}" "${unitArgs[@]}" \
            --members-file "$WORK/$name/members.txt" --count "$COUNT" --duration 240 >"$dir/out.log" 2>&1 &
        MPID[$name$side]=$!
        PIDS+=($!)
    done
done

# The cone pair's server counter: once both links are up, and after the data.
cone_before=
for _ in $(seq 1 1200); do
    if grep -q '^LINK' "$WORK/cone/memberA/out.log" && grep -q '^LINK' "$WORK/cone/memberB/out.log"; then
        cone_before=$(counter 203.0.113.10)
        break
    fi
    sleep 0.1
done

failed=0
for line in "${SCENARIOS[@]}"; do
    read -r name _ _ _ _ _ expect _ <<<"$line"
    for side in A B; do
        wait "${MPID[$name$side]}"
        rc=$?
        out="$WORK/$name/member$side/out.log"
        link=$(sed -n 's/^LINK //p' "$out")
        got=$(sed -n 's/^SENT .* RECEIVED //p' "$out")
        verdict=ok
        if [ $rc -ne 0 ] || [ "$link" != "$expect" ] || [ "${got:-0}" -lt "$COUNT" ]; then
            verdict="FAILED (exit $rc): $(tr '\n' ' ' <"$out")"
            failed=1
        fi
        printf 'p2plab: %-10s member %s  link %-7s received %4s of %s  %s\n' "$name" "$side" "${link:-none}" \
            "${got:-0}" "$COUNT" "$verdict"
    done
done

# Direct data passes the server by: while COUNT messages went each way its
# counter moved only by the members' keep-alive reports.
cone_after=$(counter 203.0.113.10)
if [ -n "$cone_before" ]; then
    delta=$((cone_after - cone_before))
    echo "p2plab: cone pair: server packets during the data: $delta (messages: $((2 * COUNT)))"
    [ "$delta" -lt $((COUNT / 10)) ] || { echo "p2plab: cone pair: the data went through the server"; failed=1; }
else
    echo "p2plab: cone pair: the links never came up"
    failed=1
fi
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
