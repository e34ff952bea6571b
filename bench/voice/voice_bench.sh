#!/usr/bin/env bash
# Voice through the whole system between two real clients: the local
# service, two clients under Xvfb signed in and in a call (A calls B, B
# accepts), each with the audio kit's file backend. A's microphone is a
# FIFO the bench writes to; B's speaker a WAV file it reads while it grows.
#
# Measured, once with no loss and once with 5 % of the received voice
# packets dropped by the core library (OXU_CORE_FAULTS=voice-loss-5):
#   - mouth-to-ear latency: from the moment a 1 kHz tone burst is written
#     into A's microphone to the moment B's speaker sounds its onset (six
#     bursts; median). Both ends read the same clock: the writer the moment
#     before its write, the speaker in its voice trace (OXU_VOICE_TRACE);
#   - speech quality: espeak-ng speech through the same path, aligned with
#     what went in, as the log power distance (LPD: the RMS difference in
#     dB of the short-time power per frequency bin; lower is better) and
#     the segmental SNR. PESQ is not computed: no Debian package
#     provides an implementation.
# The 5 % run is printed as a ratio against the run without loss, and for
# each run where the time goes, stage by stage, from the voice trace.
#
#   voice_bench.sh <program folder>
# It runs in a private network namespace (as root; unshare -n).
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${VOICE_BENCH_SHOTS:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.33
TAG=voicebench
# shellcheck source=../../tests/e2e/e2elib.sh
. "$HERE/../../tests/e2e/e2elib.sh"
# Its service listens on fixed ports: in a network namespace of its own, as
# the end-to-end scenarios, they never meet those of another run.
e2e_own_network "$@"
e2e_require sox espeak-ng
# Every process of the run traces its voice packets into one file; the
# stages of each call are printed from it.
export OXU_VOICE_TRACE=$T/voice.trace
MEASURE=$(dirname "$BIN")/tests/voicemeasure
[ -x "$MEASURE" ] || { say "voicemeasure is not built"; exit 1; }

ID1=100331 PW1='b1$ench7a'
ID2=100332 PW2='b2$ench8b'
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID1\", \"password\": \"$PW1\", \"nickname\": \"Bench Ann\", \"balance\": 500},
    {\"login\": \"$ID2\", \"password\": \"$PW2\", \"nickname\": \"Bench Ben\", \"balance\": 500}
  ],
  \"friends\": [{\"owner\": \"$ID1\", \"friend\": \"$ID2\", \"group\": 0, \"mutual\": true}]
}"
e2e_start_display

RATE=16000
SIG=$T/signals
mkdir -p "$SIG"
sox -q -n -r $RATE -c 1 -b 16 -e signed-integer "$SIG/tone.raw" synth 0.2 sine 1000 vol 0.5
sox -q -n -r $RATE -c 1 -b 16 "$SIG/silence.wav" trim 0 1
espeak-ng -s 150 -w "$SIG/speech-raw.wav" \
  "The quick brown fox jumps over the lazy dog. Please call me back at seven thirty tonight." 2>/dev/null
sox -q "$SIG/speech-raw.wav" -r $RATE -c 1 -b 16 "$SIG/speech.wav" gain -n -6
sox -q "$SIG/speech.wav" -t raw -e signed-integer "$SIG/speech.raw"

# client_devices N KIND: A's microphone is a FIFO, B's a silent loop.
client_devices() {
  local A=$T/client$1/audio
  mkdir -p "$A"
  if [ "$2" = talker ]; then
    mkfifo "$A/mic.fifo"
    printf '[capture]\nname=Bench FIFO\nfifo=mic.fifo\nrate=%s\n\n' $RATE >"$A/devices.ini"
  else
    cp "$SIG/silence.wav" "$A/mic.wav"
    printf '[capture]\nname=Bench silence\nsource=mic.wav\nloop=1\n\n' >"$A/devices.ini"
  fi
  printf '[playback]\nname=Bench speaker\nsink=speaker.wav\n' >>"$A/devices.ini"
}
start_client() {
  client_devices "$1" "$2"
  export OXU_AUDIO_BACKEND=file OXU_AUDIO_DEVICES=$T/client$1/audio/devices.ini OXU_CORE_FAULTS=$3
  e2e_open_client "$1"
  unset OXU_AUDIO_BACKEND OXU_AUDIO_DEVICES OXU_CORE_FAULTS
  # Two columns on the screen, whatever the client's number.
  xdotool windowmove "${WINDOW[$1]}" $((100 + 400 * (($1 - 1) % 2))) 80
  sleep 0.3
}
click_at() {
  xdotool windowraise "${WINDOW[$1]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$1]}" "$2" "$3" sleep 0.4 click 1
  sleep 0.3
}
# Samples B has played so far.
played() { echo "$((($(stat -c %s "$OUT") - 44) / 2))"; }

# run_case A B FAULTS: one call, its latency and quality into LAT and QUAL.
run_case() {
  local a=$1 b=$2 faults=$3 i t0 n1 t1 k pos lats=() from MOUTH MOUTH_PID
  start_client "$a" talker "$faults"
  start_client "$b" listener "$faults"
  sign_in "$a" "$ID1" "$PW1"
  wait_for 200 online "$ID1" || { say "FAIL: A did not sign in"; exit 1; }
  sign_in "$b" "$ID2" "$PW2"
  wait_for 200 online "$ID2" || { say "FAIL: B did not sign in"; exit 1; }
  sleep 2
  # A calls B with the call button of B's row; B accepts.
  xdotool mousemove --window "${WINDOW[$a]}" 90 160
  sleep 1
  click_at "$a" 199 160
  sleep 3
  click_at "$b" 68 288
  OUT=$T/client$b/audio/speaker.wav
  wait_for 100 test -s "$OUT" || { say "FAIL: B plays nothing"; exit 1; }
  sleep 4
  [ -n "$SHOTS" ] && shot "$b" "bench-$b-in-call"
  exec 7<>"$T/client$a/audio/mic.fifo"
  # The mouth: one writer that stays, so that no process start lies between
  # the clock it reads and the write of the tone.
  coproc MOUTH { python3 -u -c '
import os, sys, time
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
tone = open(sys.argv[2], "rb").read()
for _ in sys.stdin:
    t = time.time()
    os.write(fd, tone)
    print("%.6f" % t)
' "$T/client$a/audio/mic.fifo" "$SIG/tone.raw"; }

  pos=$(played | cut -d' ' -f1)
  for i in 1 2 3 4 5 6; do
    echo >&"${MOUTH[1]}"
    read -r t0 <&"${MOUTH[0]}"
    echo "$t0" >>"$T/bursts$a"
    sleep 1.2
    n1=$(played | cut -d' ' -f1)
    k=$("$MEASURE" onset "$OUT" "$pos" 2000)
    # The ear: when the speaker sounded the onset's sample, from the trace.
    t1=$([ "$k" -ge 0 ] && "$HERE/voicestages.py" ear "$OXU_VOICE_TRACE" "${CLIENT_PID[$b]}" "$k")
    if [ "$k" -lt 0 ] || [ -z "$t1" ]; then
      say "burst $i did not arrive"
    else
      lats+=("$(python3 -c 'import sys; t0, t1 = map(float, sys.argv[1:]); print("%.0f" % (1000 * (t1 - t0)))' "$t0" "$t1")")
      pos=$((k + RATE / 2))
    fi
    [ "$pos" -lt "$n1" ] && pos=$n1
  done
  exec {MOUTH[1]}>&-
  wait "$MOUTH_PID" 2>/dev/null
  LAT=$(printf '%s\n' "${lats[@]}" | sort -n | awk '{a[NR]=$1} END {if (NR) printf "%d ms (median of %d; %d to %d)", a[int((NR+1)/2)], NR, a[1], a[NR]; else print "none"}')
  LATMED=$(printf '%s\n' "${lats[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : 0)}')

  sleep 1
  from=$(played | cut -d' ' -f1)
  cat "$SIG/speech.raw" >&7
  sleep 2
  QUAL=$("$MEASURE" compare "$SIG/speech.wav" "$OUT" "$from" 100000000)
  exec 7>&-
  STAGES=$("$HERE/voicestages.py" "$OXU_VOICE_TRACE" "${CLIENT_PID[$a]}" "${CLIENT_PID[$b]}" "$T/bursts$a")
  kill "${CLIENT_PID[$a]}" "${CLIENT_PID[$b]}" 2>/dev/null
  wait "${CLIENT_PID[$a]}" "${CLIENT_PID[$b]}" 2>/dev/null
  gone() { ! online "$ID1" && ! online "$ID2"; }
  wait_for 100 gone
}

run_case 1 2 ""
LAT0=$LAT LATMED0=$LATMED QUAL0=$QUAL STAGES0=$STAGES
run_case 3 4 voice-loss-5
LAT5=$LAT LATMED5=$LATMED QUAL5=$QUAL STAGES5=$STAGES

field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
say "mouth-to-ear latency, no loss:  $LAT0"
say "mouth-to-ear latency, 5 % loss: $LAT5"
say "latency ratio 5 % / no loss: $(python3 -c 'import sys; a, b = map(float, sys.argv[1:]); print("%.2f" % (b / a) if a > 0 else "n/a")' "$LATMED0" "$LATMED5")"
say "speech, no loss:  LPD $(field "$QUAL0" lpd) dB, segmental SNR $(field "$QUAL0" segsnr) dB"
say "speech, 5 % loss: LPD $(field "$QUAL5" lpd) dB, segmental SNR $(field "$QUAL5" segsnr) dB"
say "LPD ratio 5 % / no loss: $(python3 -c 'import sys; a, b = map(float, sys.argv[1:]); print("%.2f" % (b / a) if a > 0 else "n/a")' "$(field "$QUAL0" lpd)" "$(field "$QUAL5" lpd)")"
say "PESQ: not computed (no Debian package provides it); LPD and segmental SNR stand in, as measures of their own"
say "where the time goes, no loss (ms):"
printf '%s\n' "$STAGES0"
say "where the time goes, 5 % loss (ms):"
printf '%s\n' "$STAGES5"
