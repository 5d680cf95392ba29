#!/usr/bin/env bash
# Checks that no binary we build or install searches for libraries in a relative or empty folder:
# such an entry in RPATH or RUNPATH is looked up from the current directory, which for Quorvel
# is the player's own folder. Qt and the C++ run-time are in the system's library folders. Run by ctest:
#   check_runpath.sh build BUILD_DIR      every ELF file under the build tree
#   check_runpath.sh install BUILD_DIR    every ELF file `cmake --install` puts in a scratch prefix
set -uo pipefail

mode=$1 build=$2
command -v readelf >/dev/null || { echo "SKIP: readelf is not installed (Debian package binutils)"; exit 77; }

# Prints each RPATH and RUNPATH that holds an entry that is empty or not absolute. Not even
# $ORIGIN: installed in /usr/bin, that would have the loader search /usr/bin for libraries.
bad_entries() {
    readelf -d "$1" 2>/dev/null | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p' |
        awk -F: '{ bad = 0
                   for (i = 1; i <= NF || i == 1; i++)
                       if ($i !~ /^\//)
                           bad++
                   if (bad) printf "%d empty or relative entries in [%s]\n", bad, $0 }'
}

check_tree() {
    local top=$1 checked=0 status=0 file out
    while IFS= read -r -d '' file; do
        [[ $(head -c 4 "$file" 2>/dev/null | od -An -c | tr -d ' ') == 177ELF ]] || continue
        checked=$((checked + 1))
        out=$(bad_entries "$file")
        if [[ -n $out ]]; then
            echo "FAIL: $file: $out"
            status=1
        fi
    done < <(find "$top" -type f \( -perm -u+x -o -name '*.so*' \) -not -path '*/CMakeFiles/*' -print0)
    echo "checked $checked ELF files under $top"
    [[ $checked -gt 0 ]] || { echo "FAIL: no ELF file found under $top"; status=1; }
    return $status
}

case $mode in
    build)
        check_tree "$build"
        ;;
    install)
        root=$(mktemp -d) || exit 1
        trap 'rm -rf "$root"' EXIT
        if ! cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1; then
            cat "$root/install.log"
            echo "FAIL: cmake --install did not succeed"
            exit 1
        fi
        # As the package ships it: cpack strips the files it installs.
        check_tree "$root/usr"
        ;;
    *)
        echo "usage: $0 build|install BUILD_DIR" >&2
        exit 2
        ;;
esac
