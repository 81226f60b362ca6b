#!/usr/bin/env bash
# Runs COMMAND with ZEVUR_SMALL_FS naming an empty tmpfs of 64 KiB (or SIZE,
# as mount's size option takes it), mounted in a mount namespace of its own:
# it is gone when COMMAND ends and nobody else sees it. Exit status 77 (a
# skipped test) where no namespace can be made (not root, or a container
# that forbids it).
#
#   with-small-filesystem.sh [--size SIZE] COMMAND [ARG...]
set -euo pipefail

size=64k
if [ "${1:-}" = --size ]; then
  size=$2
  shift 2
fi

if ! unshare --mount true 2>/dev/null; then
  echo "with-small-filesystem.sh: cannot create a mount namespace (needs root): skipped" >&2
  exit 77
fi
export ZEVUR_SMALL_FS_SIZE=$size
exec unshare --mount --propagation private bash -c '
  set -euo pipefail
  dir=$(mktemp -d)
  mount -t tmpfs -o "size=$ZEVUR_SMALL_FS_SIZE,mode=0700" zevur-small "$dir"
  export ZEVUR_SMALL_FS=$dir
  "$@"
  status=$?
  umount "$dir"
  rmdir "$dir"
  exit $status
' with-small-filesystem "$@"
