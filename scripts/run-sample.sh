#!/usr/bin/env bash
# Installs the dependencies, builds the host, packages the sample game and runs it on a
# simulated Android phone. The first run unpacks the game files; later runs skip the unpack.
# Pass --fresh to start again with a new phone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

sample=build/sample
phone="$sample/phone"
if [ "${1:-}" = "--fresh" ]; then rm -rf "$phone"; fi
rm -rf "$sample/game"
mkdir -p "$sample"
cp -r examples/sample-game/game "$sample/game"
build/tools/gh-bundle build --input examples/sample-game/bundles --output "$sample/game"
build/tools/package_builder/gh-package build --input "$sample/game" --output "$sample/game.apk" --md5-names --xor
echo "run-sample: simulated phone at $phone"
build/app/gamehost run --scene examples/sample-game/boot.json --install "$sample/game.apk" \
  --device-root "$phone" --input examples/sample-game/input.json --seconds 30
