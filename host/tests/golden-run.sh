#!/bin/sh
# golden-run.sh HOST RES WRITABLE SCRIPT
# Runs the host on SCRIPT offline from a new game in a fresh WRITABLE folder, with the options of the
# script's "#options" line, and compares its whole output with the file beside the script named
# like it with ".out" (see golden-compare.sh, which also writes that file anew when asked).
set -u
host=$1 res=$2 writable=$3 script=$4
rm -rf "$writable"
mkdir -p "$writable"
options=$(sed -n 's/^#options //p' "$script")
out="$writable.out"
# shellcheck disable=SC2086 # the options are words
"$host" --script "$script" --writable "$writable" --res "$res" --server none $options >"$out" 2>&1
echo "#status $?" >>"$out"
exec sh "$(dirname "$0")/golden-compare.sh" "$out" "$writable" "$res" "${script%.txt}.out" "$script"
