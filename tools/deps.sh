#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
# Works as root and, for a normal user, through sudo.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ ccache
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-l10n-tools
  libsimpleini-dev
  # run: fonts for the window, the secret store, the Qt platform plugins,
  # Qt's own German texts (buttons, context menus)
  fonts-liberation2 fonts-dejavu-core gnome-keyring dbus dbus-x11
  qt6-qpa-plugins qt6-translations-l10n
  # tests: local web server, desktop test bed, desktop entry check,
  # certificates for the local https server
  nginx apache2-utils xvfb xauth tint2 xdotool x11-utils imagemagick
  desktop-file-utils libsecret-tools openssl prometheus
  # the readers of the autostart entry: GLib's launcher (gio) and the systemd
  # autostart generator
  libglib2.0-bin systemd
  # desktop end-to-end suites: a window manager that sends close requests,
  # wmctrl to ask it; ip and unshare for a network of their own
  openbox wmctrl iproute2 util-linux
  # benchmarks (bench/run.sh)
  libbenchmark-dev libx11-dev curl time jq
  # fuzzing (libFuzzer and the sanitizer runtimes of clang), readable sanitizer stacks
  clang libclang-rt-14-dev llvm
)

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
