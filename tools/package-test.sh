#!/usr/bin/env bash
# The Debian package from nothing, as a new user of Debian 12 gets it:
#  1. a clean Debian 12 root (debootstrap) gets only the declared build
#     dependencies, and `dpkg-buildpackage -us -uc -b` builds the package;
#  2. lintian --pedantic checks it: no error, no warning;
#  3. a second clean root installs it with `apt-get install ./zevur-ezaz_*.deb`
#     (every dependency from the archive), then: `zevur-ezaz --check --help`,
#     `man zevur-ezaz`, a check of the demo page in the window of
#     /usr/bin/zevur-ezaz on the desktop test bed (tests/e2e/installed.sh),
#     and `apt-get remove` leaving the user's settings alone.
#
#   bash tools/package-test.sh [OUT_DIR]     (default: build-package)
#
# OUT_DIR receives the .deb, .changes and .buildinfo, lintian.txt, the build
# log and the desktop case's screenshot. Needs root (debootstrap, chroot, a
# mount and process namespace for each command in a root) and the Debian
# archive. What debootstrap and apt fetch is kept in
# /var/cache/zevur-package-test (ZEVUR_PACKAGE_CACHE) for the next run;
# ZEVUR_DEBIAN_MIRROR names another mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
mkdir -p "${1:-build-package}"
out=$(cd "${1:-build-package}" && pwd)
mirror=${ZEVUR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${ZEVUR_PACKAGE_CACHE:-/var/cache/zevur-package-test}
suite=bookworm

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh needs root (debootstrap, chroot)" >&2
  exit 1
fi
bash tools/deps.sh package

work=$(mktemp -d /var/tmp/zevur-package-test.XXXXXX)
# Every command in a root runs in namespaces of its own: its mounts vanish
# and whatever it left running is ended when it returns, so nothing below
# the work folder is mounted when it is removed.
trap 'rm -rf --one-file-system "$work"' EXIT
mkdir -p "$cache/archives/partial"
started=$SECONDS

elapsed() {
  echo "== $1 ($((SECONDS - started)) s)"
}

# in_root ROOT COMMAND...: runs COMMAND inside ROOT, with /proc, /dev/shm,
# /dev/pts (dpkg logs through a terminal), the apt cache of these runs and a
# plain environment.
in_root() {
  local root=$1
  shift
  unshare --mount --pid --fork --propagation private sh -c '
    root=$1 cache=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$cache" "$root/var/cache/apt/archives"
    exec chroot "$root" "$@"' sh "$root" "$cache/archives" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# new_root ROOT: a minimal Debian 12 as debootstrap makes it, with the same
# archive sections as a fresh installation and with services kept from
# starting (an nginx installed there must not take the machine's port 80).
new_root() {
  local root=$1 tarball=$cache/$suite-minbase.tgz
  if [ ! -s "$tarball" ]; then
    debootstrap --variant=minbase --make-tarball="$tarball.new" "$suite" "$work/tarball" "$mirror"
    mv "$tarball.new" "$tarball"
  fi
  debootstrap --variant=minbase --unpack-tarball="$tarball" "$suite" "$root" "$mirror" \
    >"$root.debootstrap.log" 2>&1 || { cat "$root.debootstrap.log" >&2; return 1; }
  rm -f "$root/etc/apt/sources.list"
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: ${mirror%/debian}/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mkdir -p "$root/dev/shm" "$root/dev/pts"
  in_root "$root" apt-get update -qq
}

# copy_source ROOT: the checkout's files (committed or not, without what
# git ignores, such as build folders) to ROOT/src/zevur-ezaz.
copy_source() {
  mkdir -p "$1/src/zevur-ezaz"
  git -C "$top" ls-files -z --cached --others --exclude-standard |
    tar -C "$top" --null -T - --ignore-failed-read -cf - 2>/dev/null |
    tar -C "$1/src/zevur-ezaz" -xf -
}

# ------------------------------------------------------------------ build
build_root=$work/build-root
new_root "$build_root"
elapsed "build root made"
copy_source "$build_root"
in_root "$build_root" sh -c 'cd /src/zevur-ezaz && apt-get build-dep -y -qq --no-install-recommends ./' \
  >"$out/build-deps.log" 2>&1 || { tail -n 30 "$out/build-deps.log" >&2; exit 1; }
elapsed "build dependencies installed"
if ! in_root "$build_root" sh -c 'cd /src/zevur-ezaz && DEB_BUILD_OPTIONS=parallel=2 dpkg-buildpackage -us -uc -b' \
  >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  exit 1
fi
rm -f "$out"/zevur-ezaz_* "$out"/zevur-ezaz-dbgsym_*
cp "$build_root"/src/zevur-ezaz_* "$build_root"/src/zevur-ezaz-dbgsym_* "$out/"
elapsed "package built: $(cd "$out" && ls zevur-ezaz_*.deb)"

# ---------------------------------------------------------------- lintian
changes=$(ls "$out"/zevur-ezaz_*.changes)
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$changes" >"$out/lintian.txt" 2>&1 ||
  lintian_status=$?
echo "lintian --pedantic --display-info $(basename "$changes"):"
sed 's/^/   /' "$out/lintian.txt"
[ "$lintian_status" -eq 0 ] || { echo "lintian reports errors or warnings" >&2; exit 1; }
elapsed "lintian clean of errors and warnings"

# ---------------------------------------------------------------- install
install_root=$work/install-root
new_root "$install_root"
deb=$(cd "$out" && ls zevur-ezaz_*.deb)
cp "$out/$deb" "$install_root/tmp/"
in_root "$install_root" apt-get install -y -qq "/tmp/$deb" >"$out/install.log" 2>&1 ||
  { tail -n 30 "$out/install.log" >&2; exit 1; }
elapsed "installed with apt-get install ./$deb"

in_root "$install_root" zevur-ezaz --check --help >"$out/check-help.txt"
grep -q -- '--failure-state' "$out/check-help.txt" ||
  { echo "zevur-ezaz --check --help lacks its options" >&2; exit 1; }
elapsed "zevur-ezaz --check --help works"

in_root "$install_root" apt-get install -y -qq --no-install-recommends man-db >>"$out/install.log" 2>&1
in_root "$install_root" sh -c 'MANWIDTH=80 man zevur-ezaz' >"$out/man.txt"
grep -q 'failure' "$out/man.txt" && grep -q '^EXIT-STATUS' "$out/man.txt" ||
  { echo "man zevur-ezaz does not show the page" >&2; exit 1; }
elapsed "man zevur-ezaz shows the page"

# The desktop test bed and its tools; only now, after the package itself
# had to bring everything it needs.
in_root "$install_root" apt-get install -y -qq --no-install-recommends \
  xvfb xauth openbox tint2 xdotool x11-utils wmctrl imagemagick nginx apache2-utils \
  dbus-daemon dbus-bin gnome-keyring libsecret-tools >>"$out/install.log" 2>&1
copy_source "$install_root"
if ! in_root "$install_root" sh -c 'cd /src/zevur-ezaz &&
    ZEVUR_BINARY=/usr/bin/zevur-ezaz bash tools/desktop-testbed.sh -- \
      bash tests/e2e/installed.sh /tmp/installed-artifacts'; then
  cp -r "$install_root/tmp/installed-artifacts" "$out/" 2>/dev/null || true
  echo "the installed program failed its desktop case (artifacts in $out/installed-artifacts)" >&2
  exit 1
fi
cp "$install_root/tmp/installed-artifacts/after-check.png" "$out/installed-after-check.png"
elapsed "the installed program checks the demo page in its window"

# A user's settings, autostart entry and data, as the program leaves them.
in_root "$install_root" sh -c '
  set -e
  mkdir -p ~/.config/Zezovi-Vozaz ~/.config/autostart ~/.local/share/Zezovi-Vozaz
  printf "[common]\r\n0=example.org\r\n1=1000\r\n" > ~/.config/Zezovi-Vozaz/Zevur-Ezaz.ini
  printf "[Zevur-Ezaz]\nLAN=1\n" > ~/.config/Zezovi-Vozaz/Zevur-Ezaz.conf
  printf "[Desktop Entry]\nType=Application\nName=Zevur-Ezaz\nExec=/usr/bin/zevur-ezaz /AUTOSTART\n" \
    > ~/.config/autostart/Zevur-Ezaz.desktop
  printf "history" > ~/.local/share/Zezovi-Vozaz/history.sqlite
  find ~/.config ~/.local -type f -print0 | sort -z | xargs -0 sha256sum > /tmp/user-files.sha256
  apt-get remove -y -qq zevur-ezaz >/dev/null
  ! test -e /usr/bin/zevur-ezaz
  sha256sum --quiet -c /tmp/user-files.sha256'
elapsed "apt-get remove leaves the user's settings alone"
echo "package test passed: $out/$deb"
