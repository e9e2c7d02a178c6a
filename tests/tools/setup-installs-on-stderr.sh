#!/bin/sh
# setup-installs-on-stderr.sh SOURCE_DIR
# scripts/setup, with one package missing, says on standard error which it installs and keeps the
# package tools' output there too: a caller's standard output (the game's) stays its own.
set -u
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wareloft-setup.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# Every package is installed but one; apt-get and sudo say on standard output what they would do.
cat > "$tmp/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
[ "$last" = libsqlite3-dev ] && exit 1
printf 'install ok installed'
STUB
cat > "$tmp/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*"
STUB
printf '#!/bin/sh\nexec "$@"\n' > "$tmp/bin/sudo"
printf '#!/bin/sh\nexit 0\n' > "$tmp/bin/javac"
chmod +x "$tmp/bin/"*
PATH="$tmp/bin:$PATH" "$source/scripts/setup" >"$tmp/out" 2>"$tmp/err"
status=$?
bad=0
[ "$status" -eq 0 ] || { echo "setup ended with status $status"; bad=1; }
[ ! -s "$tmp/out" ] || { echo "setup printed on standard output:"; cat "$tmp/out"; bad=1; }
grep -q "installing 1 Debian package(s): libsqlite3-dev" "$tmp/err" || { echo "setup does not say what it installs"; bad=1; }
grep -q "apt-get install .*libsqlite3-dev" "$tmp/err" || { echo "apt-get's output is not on standard error"; bad=1; }
[ "$bad" -ne 0 ] || { echo "standard error:"; cat "$tmp/err"; }
exit "$bad"
