#!/usr/bin/env bash
# Installs what building and testing need, when it is missing. Needs root for apt-get.
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev googletest
          libbenchmark-dev valgrind libxml2-utils w3c-sgml-lib libboost-stacktrace-dev
          iproute2)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  # Installing needs root; building and running do not.
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup.sh: installing ${missing[*]} needs root; run it once as root" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  # Another package manager (a desktop's updates) may hold the lock: wait for it.
  lock=(-o DPkg::Lock::Timeout=300)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${lock[@]}" install -y -qq "${missing[@]}" >/dev/null
fi
