#!/usr/bin/env bash
# Makes the pictures of the publisher's guide (docs/images/*.png) again from the real windows:
# builds tools/screenshots, starts a virtual display of its own with a window manager, and runs
# the program there with home, settings and the manager's folder in a temporary folder that is
# removed afterwards. Nothing but docs/images changes, and it only once every picture was made.
#
#   scripts/screenshots.sh [--display N] [--build-dir DIR]
#
# --display N     the X display number to use (default: the first free one from 73 up)
# --build-dir DIR the CMake build folder (default: build/release, the one ./run.sh uses)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=""
build="$root/build/release"
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display="${2:?--display needs a number}"; shift 2 ;;
    --build-dir) build="$(realpath -m "${2:?--build-dir needs a folder}")"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "screenshots.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

bash "$root/scripts/install-deps.sh" --screenshots
for tool in Xvfb openbox xdotool xprop xwininfo cmake; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 1; }
done

started=$SECONDS
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUM_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vellum-screenshots vellum-agent
program="$build/tools/screenshots/vellum-screenshots"
agent="$build/payloads/agent/vellum-agent"

in_use() { [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ]; }
if [ -z "$display" ]; then
  display=73
  while in_use "$display"; do display=$((display + 1)); done
elif in_use "$display"; then
  echo "screenshots.sh: display :$display is in use; choose another with --display" >&2; exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vellum-screenshots.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Everything the manager and Qt read or write stays in the work folder.
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/app" "$work/images"
mkdir -m 0700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" VELLUM_APP_DIR="$work/app/"
# The manager's own update check looks at a closed port on this machine.
export VELLUM_UPDATE_URL="http://127.0.0.1:1/"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_STYLE_OVERRIDE

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
if ! [ -e "/tmp/.X11-unix/X$display" ] || ! kill -0 "$xvfb" 2>/dev/null; then
  echo "screenshots.sh: Xvfb did not start on :$display" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

"$program" "$work/images" "$work" "$agent"
count=$(find "$work/images" -name '*.png' | wc -l)
[ "$count" -gt 0 ] || { echo "screenshots.sh: no picture was made" >&2; exit 1; }

mkdir -p "$root/docs/images"
rm -f "$root/docs/images/"*.png
mv "$work/images/"*.png "$root/docs/images/"
echo "$count pictures in docs/images ($(du -ch "$root/docs/images/"*.png | tail -1 | cut -f1)), in $((SECONDS - started)) s"
