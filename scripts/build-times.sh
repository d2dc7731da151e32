#!/usr/bin/env bash
# Where a cold build spends its processor time.
#   scripts/build-times.sh <build folder> [cmake options...]
# Configures <build folder> (which must not exist yet) from this tree with ccache switched off and
# every compile, link and custom step run under /usr/bin/time, builds everything with -j2, and
# prints the processor seconds (user + system) per folder, per target and the slowest steps. The
# log (one line a step: kind, CPU-s, wall-s, output) stays in <build folder>/step-times.log.
# Processor seconds are what a busy machine disturbs least; on two idle cores a build takes about
# half of them in wall time.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: scripts/build-times.sh <build folder> [cmake options...]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
if [ -e "$build" ]; then
  echo "$build exists: the measurement needs a cold build" >&2
  exit 2
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)
log=$build/step-times.log

# The wrapper CMake puts in front of each step: it runs the step, then appends its times.
cat >"$build/timed-step" <<'EOF'
#!/usr/bin/env bash
kind=$1
shift
out=-
prev=
for arg in "$@"; do
  if [ "$prev" = -o ]; then out=$arg; fi
  prev=$arg
done
times=$(mktemp)
status=0
/usr/bin/time -f "%U %S %e" -o "$times" "$@" || status=$?
read -r user sys wall <"$times" || true
rm -f "$times"
awk -v k="$kind" -v u="${user:-0}" -v s="${sys:-0}" -v w="${wall:-0}" -v o="$out" 'BEGIN { printf "%s %.2f %s %s\n", k, u + s, w, o }' >>"@LOG@"
exit "$status"
EOF
sed -i "s|@LOG@|$log|" "$build/timed-step"
chmod +x "$build/timed-step"
cat >"$build/timed-steps.cmake" <<EOF
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "$build/timed-step compile")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "$build/timed-step link")
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "$build/timed-step custom")
EOF

export CCACHE_DISABLE=1
: >"$log"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PROJECT_INCLUDE="$build/timed-steps.cmake" "$@" >/dev/null
start=$(date +%s)
cmake --build "$build" -j 2 >"$build/build-output.log"
end=$(date +%s)

# A step's folder and target follow from its output's path: <folder>/CMakeFiles/<target>.dir/...
summary() {
  awk -v key="$1" '
    { cpu[$1] += $2; n[$1]++; total += $2
      path = $4; sub("^'"$build"'/", "", path)
      folder = path; target = path
      if (path ~ /CMakeFiles\//) {
        sub("/?CMakeFiles/.*", "", folder); if (folder == "") folder = "."
        sub(".*CMakeFiles/", "", target); sub("\\.dir/.*", "", target)
      } else { sub("/[^/]*$", "", folder); }
      if (key == "folder") by[folder] += $2; else by[target] += $2 }
    END { for (k in by) printf "%8.1f  %s\n", by[k], k }' "$log" | sort -rn
}
echo "== wall time of the build: $((end - start)) s"
awk '{ cpu[$1] += $2; n[$1]++; t += $2 } END {
  for (k in cpu) printf "%-8s %5d steps %8.1f CPU-s\n", k, n[k], cpu[k]; printf "total            %8.1f CPU-s\n", t }' "$log"
echo "== CPU-s per folder"
summary folder
echo "== CPU-s per target (top 30)"
summary target | head -30
echo "== slowest steps"
sort -k2 -rn "$log" | head -25
