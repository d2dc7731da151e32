#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the manager.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUM_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target vellum-manager
if [ -z "${QT_QPA_PLATFORM:-}${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: set DISPLAY, or start it offscreen with QT_QPA_PLATFORM=offscreen ./run.sh" >&2
  exit 1
fi
exec build/release/manager/vellum-manager "$@"
