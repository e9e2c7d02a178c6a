#!/bin/sh
# run-unprivileged.sh TESTS SOURCE_DIR FILTER
# Runs the cases of FILTER of the test program TESTS as an ordinary user when run as root (a
# read-only folder stops no store of the super-user). That user may reach neither the build nor
# the checkout (a home of mode 700), so the program and the data it reads run from a fresh copy in
# a temporary folder of their own in /tmp, removed afterwards, which also holds the program's own
# temporary folders.
set -u
tests=$1 source=$2 filter=$3
if [ "$(id -u)" != 0 ]; then exec "$tests" --gtest_filter="$filter"; fi
command -v setpriv >/dev/null || { echo 'setpriv missing'; exit 1; }
copy=$(mktemp -d /tmp/wareloft-unprivileged.XXXXXX) || exit 1
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/data/res" &&
  cp "$tests" "$copy/tests" &&
  cp -R "$source/data/configures" "$copy/data/" &&
  cp -R "$source/data/res/img_en" "$copy/data/res/" &&
  chmod -R a+rX "$copy" &&
  mkdir -m 1777 "$copy/tmp" || exit 1
cd "$copy" || exit 1
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp TMPDIR="$copy/tmp" WARELOFT_TEST_SOURCE_DIR="$copy" \
  "$copy/tests" --gtest_filter="$filter"
