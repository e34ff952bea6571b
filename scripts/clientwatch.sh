# shellcheck shell=bash
# Sourced by scripts/run and scripts/second-client: which client processes
# are still running. The crash reporter starts a crashed client again,
# detached from the script that started the first one, so the scripts watch
# the programs by their files: the client and the crash reporter of the
# given program folders. A client that can reach the service on loopback
# shares the script's network namespace; clients elsewhere do not count.

# watch_clients FOLDER...: the program folders whose clients count.
watch_clients() {
  local d p
  CLIENT_PROGRAMS=()
  for d in "$@"; do
    for p in Oxu Fellwick; do
      CLIENT_PROGRAMS+=("$(realpath -m "$d/$p")")
    done
  done
}

# client_pids: the process ids of the watched clients, one a line. A client
# starts the next (the crash reporter, the client again) before it ends, and
# the next one has the higher id: the programs of all processes are read in
# one quick pass in the order of their ids, so the one or the other is seen.
client_pids() {
  local pid exe p
  while read -r pid exe; do
    exe=${exe% (deleted)}
    for p in "${CLIENT_PROGRAMS[@]}"; do
      [ "$exe" = "$p" ] || continue
      [ "/proc/$pid/ns/net" -ef /proc/$$/ns/net ] 2>/dev/null && echo "$pid"
      break
    done
  done < <(find /proc -mindepth 2 -maxdepth 2 -path '/proc/[0-9]*/exe' -printf '%h %l\n' 2>/dev/null |
             sed 's|^/proc/||' | sort -n)
}

# client_runs: whether a watched client runs; none only when a second look a
# moment later finds none either (process ids come round again).
client_runs() {
  [ -n "$(client_pids)" ] && return 0
  sleep 0.5
  [ -n "$(client_pids)" ]
}

# wait_clients: until no watched client runs (checked every second).
wait_clients() {
  while client_runs; do sleep 1; done
}

# client_ended NAME STATUS: says so when a client that the script waited
# for was ended by a signal (a crash, say), in place of the shell's own line
# ("Segmentation fault"), which the caller holds back.
client_ended() {
  [ "$2" -gt 128 ] || return 0
  local sig
  sig=$(kill -l "$(($2 - 128))" 2>/dev/null) && sig=SIG$sig || sig="signal $(($2 - 128))"
  echo "The $1 was ended by $sig."
}
