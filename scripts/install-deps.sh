#!/usr/bin/env bash
# Installs every build and test dependency of the host on Debian 12.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libluajit-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev lua-bitop-dev
  liblzma-dev libssl-dev libcurl4-openssl-dev libzip-dev zlib1g-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libjpeg-dev
  libprotobuf-dev protobuf-compiler libbox2d-dev libicu-dev clang libclang-rt-14-dev
  xz-utils lzma-alone openssl zip unzip python3 coreutils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's package lists may be empty: refresh them before installing.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
