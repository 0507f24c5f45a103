# Sourced by the bench scripts that measure a job with the processes it starts.

# The memory of a process and everything below it, in KiB: proportional set
# sizes summed, so pages the processes share count once.
tree_pss() {
  local total=0 pid pss pids="$1" next="$1"
  while [[ -n "$next" ]]; do
    next="$(for p in $next; do pgrep -P "$p" 2>/dev/null || true; done)"
    pids="$pids $next"
  done
  for pid in $pids; do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

# The highest tree_pss of a process until it ends, sampled every $2 seconds.
tree_peak() {
  local peak=0 kib
  while kill -0 "$1" 2>/dev/null; do
    kib=$(tree_pss "$1")
    ((kib > peak)) && peak=$kib
    sleep "$2"
  done
  echo "$peak"
}
