#!/usr/bin/env bash
# Runs the browser tests under Debian 12's own Node.js 18, whatever Node.js this machine
# has: the packages nodejs, libnode108 and the three node-* packages it loads its parts
# from are downloaded from Debian's archive and unpacked into a temporary folder, and
# node runs in a private mount namespace in which /usr/share also shows their files.
# Nothing is installed. Needs root (for the mount namespace) and a built build/praxoria.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  # apt-get download runs its fetcher as _apt, which must be able to write here.
  chmod 777 .
  apt-get -o DPkg::Lock::Timeout=300 download -qq \
    'nodejs=18.*' 'libnode108=18.*' node-acorn node-cjs-module-lexer node-undici
  for deb in ./*.deb; do dpkg-deb -x "$deb" tree; done
)

# Debian's node, as a command of its own.
{
  echo '#!/bin/sh'
  echo "exec unshare -m sh -c 'mount -t overlay overlay" \
    "-o lowerdir=$work/tree/usr/share:/usr/share /usr/share &&" \
    "LD_LIBRARY_PATH=$work/tree/usr/lib/x86_64-linux-gnu exec $work/tree/usr/bin/node \"\$@\"'" \
    'node "$@"'
} >"$work/node"
chmod +x "$work/node"
echo "e2e under Node.js $("$work/node" --version)"

if [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi
for test in tests/e2e/calculator.mjs tests/e2e/attacker.mjs tests/e2e/restore.mjs; do
  timeout --kill-after=10 600 "$work/node" --test "$test"
done
