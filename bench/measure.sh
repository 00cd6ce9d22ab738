# Sourced by the clip benchmarks: measure CMD... prints "WALL CPU", the
# command's wall seconds and its user + system seconds (all its threads),
# run under "${pin[@]}" (taskset, or nothing) with its output dropped.
measure() {
  local TIMEFORMAT='%R %U %S' out
  out=$( { time "${pin[@]}" "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; exit 1; }
  awk '{printf "%s %.3f\n", $1, $2 + $3}' <<<"$out"
}
