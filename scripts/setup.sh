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
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
