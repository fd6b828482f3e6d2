#!/usr/bin/env bash
# utils/dev installs what is missing without ever removing a package: apt-get is told
# --no-remove, and where a package would remove installed ones, utils/dev names them and stops
# before building. Run with stand-ins for apt-get, sudo, the package queries, cmake and ctest:
# nothing is installed, removed or built.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/utils" "$scratch/bin"
cp "$1" "$scratch/tree/utils/dev"
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/bin/sudo"
printf '#!/bin/sh\necho fr_FR.utf8\n' >"$scratch/bin/locale"
# Installed: every package but those listed in $scratch/missing.
cat >"$scratch/bin/dpkg-query" <<END
#!/bin/sh
for name; do :; done
grep -qx "\$name" "$scratch/missing" || printf "install ok installed"
END
# apt-get as Debian 12's answers it: a line of $scratch/conflicts is a package and the installed
# ones it would remove. A simulation says so in Remv lines; --no-remove refuses the whole
# install; without it, the packages go.
cat >"$scratch/bin/apt-get" <<END
#!/bin/sh
echo "apt-get \$*" >>"$scratch/calls"
[ "\$1" = install ] || exit 0
simulate=no; remove=yes; refused=no
for arg; do
    case "\$arg" in
    -s) simulate=yes ;;
    --no-remove) remove=no ;;
    esac
done
for arg; do
    gone=\$(sed -n "s/^\$arg //p" "$scratch/conflicts")
    [ -n "\$gone" ] || continue
    for p in \$gone; do
        if [ \$simulate = yes ]; then echo "Remv \$p [1.0-1]"
        elif [ \$remove = yes ]; then echo "removed \$p" >>"$scratch/calls"
        else refused=yes
        fi
    done
done
[ \$refused = no ] || { echo "E: Packages need to be removed but remove is disabled." >&2; exit 100; }
END
chmod +x "$scratch/bin/"*

fail() {
    echo "$*" >&2
    exit 1
}

# Runs `utils/dev VERB` with the packages in `missing`; status, standard error and the calls.
run() {
    rm -f "$scratch/calls"
    printf '%s\n' $2 >"$scratch/missing"
    status=0
    said=$(cd "$scratch/tree" && PATH="$scratch/bin:$PATH" utils/dev "$1" 2>&1 >/dev/null) ||
        status=$?
    calls=$(cat "$scratch/calls")
    ! grep -q '^removed ' <<<"$calls" || fail "utils/dev $1 removed packages: $calls"
    ! grep '^apt-get install' <<<"$calls" | grep -v -e ' -s ' -e ' --no-remove ' ||
        fail "installed without --no-remove: $calls"
}

printf '%s\n' "libboost1.81-dev libboost1.74-dev python3-scipy python3-matplotlib" \
    "clang python3-old" >"$scratch/conflicts"

# A package that would remove others: named with what it would remove, and nothing built.
run bench "libgsl-dev libboost1.81-dev"
[ "$status" -ne 0 ] || fail "went on after a conflict"
grep -q "^utils/dev: libboost1.81-dev conflicts with installed packages it would remove: libboost1.74-dev python3-scipy python3-matplotlib$" <<<"$said" ||
    fail "the conflict not named: $said"
! grep -q "libgsl-dev conflicts" <<<"$said" || fail "a package without conflict named: $said"
! grep -q '^cmake' <<<"$calls" || fail "built after a conflict: $calls"

# Nothing in the way: installed, then built.
run test "pycodestyle"
[ "$status" -eq 0 ] || fail "utils/dev test failed: $said"
grep -q '^apt-get install .*--no-remove.* pycodestyle$' <<<"$calls" || fail "not installed: $calls"
grep -q '^cmake --build --preset default$' <<<"$calls" || fail "not built: $calls"
echo "ok"
