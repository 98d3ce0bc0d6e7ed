#!/usr/bin/env bash
# Shows that the layer order (cmake/Layers.cmake) is enforced: in a scratch copy of the
# checked-in tree, one wrong-way include per layer and per include spelling must fail the
# configure, a header of a folder above must be out of reach of a library's include root, and
# a wrong-way call must fail to link. Fails when any of them does NOT fail (or fails for
# another reason). Needs git, cmake, ninja, a C++ compiler and python3; takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gh-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
src="$scratch/tree"
build="$scratch/build"
mkdir "$src"
git ls-files -z | xargs -0 cp --parents -t "$src"

configure() { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGH_BUILD_BENCH=OFF >"$scratch/log" 2>&1; }

echo "check-layers: the scratch copy configures"
if ! configure; then
  cat "$scratch/log"
  echo "check-layers: the unchanged tree does not configure" >&2
  exit 1
fi

faults=0
# expect_refused FILE TEXT: FILE with TEXT put first must fail the configure as a wrong-way
# include; FILE is restored afterwards.
expect_refused() {
  local file="$src/$1" text=$2
  if [ ! -f "$file" ]; then
    echo "check-layers: $1 is gone: choose another file of its folder" >&2
    faults=$((faults + 1))
    return
  fi
  cp "$file" "$scratch/saved"
  printf '%s\n' "$text" | cat - "$scratch/saved" >"$file"
  if configure; then
    echo "check-layers: NOT refused: $1: $text" >&2
    faults=$((faults + 1))
  elif ! grep -q "Wrong-way includes" "$scratch/log"; then
    cat "$scratch/log"
    echo "check-layers: the configure failed for another reason: $1: $text" >&2
    faults=$((faults + 1))
  else
    echo "check-layers: refused: $1: $(printf '%s' "$text" | tr '\n' ' ')"
  fi
  cp "$scratch/saved" "$file"
}

# One wrong-way include per layer.
expect_refused src/platform/engine/base/log.cpp '#include "platform/engine/objects/engine.h"'  # room base -> objects
expect_refused src/platform/engine/objects/engine.cpp '#include "platform/engine/builtin_components.h"'  # a room -> the top
expect_refused src/platform/engine/base/log.cpp '#include "platform/lua/luart.h"'               # engine -> lua
expect_refused src/platform/lua/state.cpp '#include "platform/device/java_bridge.h"'            # lua -> device
expect_refused src/platform/device/luaj.cpp '#include "modules/lua_modules.h"'                 # device -> modules (siblings)
expect_refused src/modules/struct_module.cpp '#include "platform/device/java_bridge.h"'         # modules -> device (siblings)
expect_refused src/platform/device/ad_sdk.cpp '#include "base/app_const.h"'                    # platform -> system
expect_refused src/base/app_const.cpp '#include "resources/util.h"'                            # base -> resources
expect_refused src/resources/util.cpp '#include "sdk/ad_listeners.h"'                                 # resources -> sdk
expect_refused src/ui/mirror.cpp '#include "bridge/game_event.h"'                              # ui -> bridge (siblings)
expect_refused src/scene/small_effects.cpp '#include "core/boot.h"'                                      # scene -> core
expect_refused src/core/boot.cpp '#include "../../tests/support/http_server.h"'                # system -> tests
expect_refused tests/base/safe_path_test.cpp '#include "core/boot.h"'                          # tests of base -> core
expect_refused tests/ui/mirror_test.cpp '#include "core/lua_host_support.h"'                   # tests of ui -> tests of core
# Every spelling of an include (resources -> core).
expect_refused src/resources/util.cpp '#include <core/boot.h>'
expect_refused src/resources/util.cpp '#  include "core/boot.h"'
expect_refused src/resources/util.cpp '  #include"core/boot.h"'
expect_refused src/resources/util.cpp '#include "../core/boot.h"'
expect_refused src/resources/util.cpp "#include \"$src/src/core/boot.h\""
expect_refused src/resources/util.cpp '#include "./../resources/../core/boot.h"'
expect_refused src/resources/util.cpp '#include_next <core/boot.h>'
expect_refused src/resources/util.cpp '%:include "core/boot.h"'
expect_refused src/resources/util.cpp '#/* a comment */include "core/boot.h"'
expect_refused src/resources/util.cpp $'#define GH_HEADER "core/boot.h"\n#include GH_HEADER'
expect_refused src/resources/util.cpp $'#include \\\n"core/boot.h"'
expect_refused src/resources/util.cpp $'#\\\ninclude "core/boot.h"'

# A library's include root holds only the folders it may use: a source of src/modules finds
# the runtime's headers and not the device's (compiled with the flags of a modules source).
echo "check-layers: the include roots"
probe() {
  python3 - "$build/compile_commands.json" "$src/src/modules/struct_module.cpp" "$1" <<'EOF'
import json, shlex, subprocess, sys
commands, source, probe = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"] == source)
args = shlex.split(entry["command"])
out = args.index("-o")
del args[out:out + 2]
args = [probe if a == source else a for a in args if a != "-c"] + ["-fsyntax-only"]
sys.exit(subprocess.run(args, cwd=entry["directory"]).returncode)
EOF
}
printf '#include "platform/lua/nesting.h"\n' >"$src/src/modules/probe_allowed.cpp"
printf '#include "platform/device/java_bridge.h"\n' >"$src/src/modules/probe_refused.cpp"
if ! probe "$src/src/modules/probe_allowed.cpp" >"$scratch/log" 2>&1; then
  cat "$scratch/log"
  echo "check-layers: a modules source does not find the runtime's header" >&2
  faults=$((faults + 1))
fi
if probe "$src/src/modules/probe_refused.cpp" >"$scratch/log" 2>&1 || ! grep -q "No such file" "$scratch/log"; then
  cat "$scratch/log"
  echo "check-layers: NOT refused: a modules source finds a header of src/platform/device" >&2
  faults=$((faults + 1))
else
  echo "check-layers: refused: src/modules finding platform/device/java_bridge.h"
fi
rm "$src/src/modules/probe_allowed.cpp" "$src/src/modules/probe_refused.cpp"

# A wrong-way call, declared by hand so that no include shows it: src/modules calls into the
# device (a sibling), and its link check must not link.
echo "check-layers: a wrong-way call"
cat >>"$src/src/modules/struct_module.cpp" <<'EOF'
namespace device {
struct JavaBridge {
  static void Reset();
};
}  // namespace device
void GhWrongWayCall() { device::JavaBridge::Reset(); }
EOF
configure
if cmake --build "$build" --target gh_modules_link_check -j"$(nproc)" >"$scratch/log" 2>&1; then
  echo "check-layers: NOT refused: src/modules calling device::JavaBridge::Reset links" >&2
  faults=$((faults + 1))
elif ! grep -q "undefined reference to .device::JavaBridge::Reset()" "$scratch/log"; then
  tail -40 "$scratch/log"
  echo "check-layers: the build failed for another reason than the wrong-way call" >&2
  faults=$((faults + 1))
else
  echo "check-layers: refused: src/modules calling device::JavaBridge::Reset fails to link"
fi

if [ "$faults" -ne 0 ]; then
  echo "check-layers: $faults wrong-way uses were not refused" >&2
  exit 1
fi
echo "check-layers: every wrong-way include and call was refused"
