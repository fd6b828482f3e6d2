#!/usr/bin/env bash
# utils/dev starts afresh a build folder configured for another source folder or by another
# generator than the presets', and keeps one configured for its own, however it is reached. Run
# with stand-ins for cmake, ctest and the package queries: nothing is built or installed.
#   check_dev_fresh_build.sh <utils/dev> <CMakePresets.json>
set -euo pipefail
fail() {
    echo "$*" >&2
    exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/utils" "$scratch/bin"
cp "$1" "$scratch/tree/utils/dev"
cp "$2" "$scratch/tree/CMakePresets.json"
generator=$(sed -n 's/^ *"generator": *"\([^"]*\)".*/\1/p' "$2" | head -n 1)
[ -n "$generator" ] || fail "the presets name no generator"
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$scratch/bin/dpkg-query"
printf '#!/bin/sh\necho fr_FR.utf8\n' >"$scratch/bin/locale"
chmod +x "$scratch/bin/"*
tree=$(cd "$scratch/tree" && pwd -P)
ln -s "$tree" "$scratch/link"

# Plants a build folder whose cache names `source` (and the generator, the presets' unless
# given), runs `utils/dev test`, and says whether the folder was kept.
kept_for() {
    rm -rf "$tree/build" "$scratch/calls"
    mkdir -p "$tree/build/default"
    printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_GENERATOR:INTERNAL=%s\n' "$1" \
        "${2:-$generator}" >"$tree/build/default/CMakeCache.txt"
    touch "$tree/build/default/object"
    said=$(PATH="$scratch/bin:$PATH" "$tree/utils/dev" test)
    grep -q '^cmake --preset default$' "$scratch/calls" || fail "not configured"
    [ -e "$tree/build/default/object" ]
}

kept_for /another/tree && fail "a build folder of another source folder was kept"
grep -q "build/default was configured for /another/tree: starting it afresh" <<<"$said" ||
    fail "nothing said: $said"
kept_for "$tree" "Unix Makefiles" && fail "a build folder of another generator was kept"
grep -q "build/default was made by Unix Makefiles: starting it afresh" <<<"$said" ||
    fail "nothing said: $said"
kept_for "$tree" || fail "the tree's own build folder was removed"
kept_for "$scratch/link" || fail "the tree's own build folder, reached by a link, was removed"
[ -z "$said" ] || fail "said for its own folder: $said"
echo "ok"
