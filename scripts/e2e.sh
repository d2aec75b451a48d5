#!/usr/bin/env bash
# Browser tests of the calculator (a person's whole flow, another web site trying to act
# on it, a calculation taken back from a backup): installs Debian's Chromium and the
# tests' npm packages when missing (needs root for apt-get), builds build/praxoria if
# needed and runs the tests. Screenshots and downloaded files land in build/e2e-screens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

missing=()
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=300 update -qq
  apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}" >/dev/null
fi
# Debian 12's own Node.js (18) is enough: the pinned playwright-core is the last that
# takes it.
node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 18)); then
  echo "e2e: the browser tests need Node.js 18 or later, found $(node --version)" >&2
  exit 1
fi

# The lock file pins the exact packages; install them when one is absent or of another
# version.
stale=$(cd tests/e2e && node -p 'const lock = require("./package-lock.json").packages;
  Object.keys(require("./package.json").devDependencies).some((name) => {
    try { return require(`./node_modules/${name}/package.json`).version
      !== lock[`node_modules/${name}`].version; } catch { return true; } })')
if [ "$stale" = "true" ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

# Incremental: a no-op when build/praxoria is up to date.
bash scripts/setup.sh
bash scripts/build.sh build

# Each test has its own limits; this one only catches a hung browser or runner. One file
# at a time (Node 18 has no --test-concurrency): two programs and two browsers at once
# would only make both slow.
for test in tests/e2e/calculator.mjs tests/e2e/attacker.mjs tests/e2e/restore.mjs; do
  timeout --kill-after=10 600 node --test "$test"
done
