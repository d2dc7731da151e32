#!/usr/bin/env bash
# Installs, through apt-get, every Debian package that building, running and testing Vellum needs.
# Only what is missing is installed; a machine that has everything is left alone.
set -euo pipefail

# librsvg2-bin renders the program icon's PNG sizes at build time; desktop-file-utils, dpkg-dev
# and binutils let the install tests check the desktop entry and the Debian package; lld links
# the programs several times faster than the default linker (cmake/FastLink.cmake).
build_pkgs=(cmake g++ make ninja-build pkg-config qt6-base-dev libqt6opengl6-dev libgl-dev
            libcurl4-openssl-dev libssl-dev libzstd-dev libdivsufsort-dev libgtest-dev libgmock-dev ccache librsvg2-bin lld)
test_pkgs=(nginx-light openssl python3 python3-pyftpdlib tinyproxy xvfb xauth clang
           libclang-rt-14-dev curl procps desktop-file-utils dpkg-dev binutils)
# scripts/screenshots.sh: a virtual display with a window manager, Qt's X11 plugin, a font, and
# xdotool and x11-utils (xwininfo, xprop) to find and answer the client agent's windows.
screenshot_pkgs=(xvfb openbox qt6-qpa-plugins fonts-dejavu-core xdotool x11-utils)

# ./run.sh: the platform themes through which Qt shows the desktop's own open and save dialogs
# (GTK's on GNOME-like desktops, the desktop portal's in a sandbox).
run_pkgs=(qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme)

want=("${build_pkgs[@]}")
if [ -z "${1:-}" ]; then want+=("${run_pkgs[@]}"); fi
if [ "${1:-}" = "--test" ]; then want+=("${test_pkgs[@]}"); fi
if [ "${1:-}" = "--screenshots" ]; then want+=("${screenshot_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}. Run this script as root, or install them with apt-get." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The packaged servers must not keep running as system services: tests start their own.
for svc in nginx tinyproxy; do
  if command -v systemctl >/dev/null 2>&1; then systemctl disable --now "$svc" >/dev/null 2>&1 || true; fi
  pkill -x "$svc" 2>/dev/null || true
done
