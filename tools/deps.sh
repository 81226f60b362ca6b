#!/usr/bin/env bash
# Installs the Debian 12 packages of the groups named on the command line,
# or of every group when none is named:
#   build          compiler, CMake, Qt headers
#   run            what the program needs at run time on a desktop
#   demo           the local statistics page of tools/run.sh --demo
#   test           the tests' servers, the desktop test bed, the entry readers
#   fuzz           clang with libFuzzer and the sanitizer runtimes
#   windows-cross  mingw-w64 and Wine for the Win32 tests (tests/win)
#   benchmark      what bench/run.sh needs besides build and run
#   package        what tools/package-test.sh needs to build the Debian
#                  package in a clean root and check it
# Works as root and, for a normal user, through sudo.
#   bash tools/deps.sh build run
set -euo pipefail

declare -A groups=(
  # compiler, CMake, Qt headers; libxcb for watching the X11 tray on Qt's
  # connection to the display; libgcrypt for the secret store's encrypted
  # session
  [build]="cmake ninja-build g++ ccache
    qt6-base-dev qt6-l10n-tools libxcb1-dev libgcrypt20-dev libsqlite3-dev"
  # fonts for the window, the secret store, the Qt platform plugins (X11 and
  # Wayland), Qt's own German texts (buttons, context menus), SQLite for the
  # history of checks
  [run]="fonts-liberation2 fonts-dejavu-core gnome-keyring dbus dbus-x11
    qt6-qpa-plugins qt6-wayland qt6-translations-l10n libsqlite3-0"
  # nginx with basic authentication (htpasswd)
  [demo]="nginx apache2-utils"
  # local web servers, desktop test bed, desktop entry check, certificates for
  # the local https server, promtool for the metrics file and its alert
  # rules; the readers of the autostart entry (GLib's launcher gio, the
  # systemd autostart generator); for the end-to-end suites a window manager
  # that sends close requests, wmctrl to ask it, ip and unshare for a network
  # of their own; the Wayland test bed: a headless compositor, a panel with a
  # StatusNotifier tray, screenshots, jq to read the compositor's window tree
  # (busctl, from systemd, asks the tray over the session bus); the
  # monitoring engines that run the check for real (Icinga 2, the Prometheus
  # node exporter, scraped with curl); the validators of the AppStream
  # metadata and the man page; the reader of the package's version
  [test]="nginx apache2-utils xvfb xauth tint2 xdotool x11-utils imagemagick
    desktop-file-utils libsecret-tools openssl prometheus libglib2.0-bin systemd
    openbox wmctrl iproute2 util-linux sway waybar grim qt6-wayland jq
    icinga2 prometheus-node-exporter curl appstream man-db dpkg-dev"
  # a clean Debian root, the package's checker, the checkout's file list
  [package]="debootstrap lintian git"
  # libFuzzer and the sanitizer runtimes of clang, readable sanitizer stacks
  [fuzz]="clang libclang-rt-14-dev llvm"
  # wine64 runs 64-bit programs; wine gives the "wine" launcher
  [windows-cross]="g++-mingw-w64-x86-64-posix wine64 wine"
  # Google Benchmark, a bare X11 window to compare with, the server and the
  # tray host the benchmarks start, curl as the reference client, secret-tool
  # to put the password into the keyring of the start-up series, Qt SQL's
  # SQLite driver to compare the history's library with
  [benchmark]="libbenchmark-dev libx11-dev curl time jq nginx apache2-utils xvfb xauth tint2
    libsecret-tools libqt6sql6-sqlite"
)
order=(build run demo test fuzz windows-cross benchmark package)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${order[@]}")

packages=()
for group in "${wanted[@]}"; do
  if [ -z "${groups[$group]+set}" ]; then
    echo "unknown group: $group (known: ${order[*]})" >&2
    exit 2
  fi
  # Split on blanks and line breaks on purpose: package names hold neither.
  # shellcheck disable=SC2206
  packages+=(${groups[$group]})
done

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Another installation running at the same time (a second checkout's
  # tests, the system's own updates) holds the lock: wait for it.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
    install -y -qq --no-install-recommends "${missing[@]}"
fi
