#!/usr/bin/env bash
# Installs the dependencies, builds the host and its tests, and runs the sample on a fresh
# simulated Android phone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
device_root=$(mktemp -d "${TMPDIR:-/tmp}/gamehost-phone-XXXXXX")
echo "run-sample: simulated phone at $device_root"
build/app/gamehost run --scene examples/hello/scene.json --device-root "$device_root"
