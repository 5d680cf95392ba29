#!/usr/bin/env bash
# Checks what `cmake --install` ships besides the program: the menu entry, the AppStream entry,
# the icons and the documents. Run by ctest (cmake/Install.cmake), one check per test:
#   check_dist.sh desktop FILE.desktop     desktop-file-validate, failing on its warnings too
#   check_dist.sh metainfo FILE.xml        appstreamcli validate --no-net --strict
#   check_dist.sh tree BUILD_DIR APP_ID    installs into a scratch prefix and checks the result
#   check_dist.sh lintian BUILD_DIR hardened|unhardened
#                                          makes the Debian package and runs lintian on it
#   check_dist.sh glibc BUILD_DIR          the package's libc6 against what its program needs
# Exits 77 (ctest's "skipped") when a validator is not installed: tools/deps.sh test installs them.
set -uo pipefail

skip=77

need() {
    if ! command -v "$1" >/dev/null; then
        echo "SKIP: $1 is not installed (Debian package $2)"
        exit $skip
    fi
}

fail() {
    echo "FAIL: $*"
    status=1
}

# desktop-file-validate exits 0 on warnings, and even on errors it calls "will be fatal in the
# future", so its output decides; hint lines are advice only and pass.
check_desktop() {
    need desktop-file-validate desktop-file-utils
    local out rc
    out=$(desktop-file-validate "$1" 2>&1)
    rc=$?
    echo "desktop-file-validate $1: exit $rc"
    [[ -n "$out" ]] && echo "$out"
    if [[ $rc -ne 0 ]] || grep -qE ': (error|warning):' <<<"$out"; then
        return 1
    fi
    return 0
}

# --strict fails on every issue above "pedantic" (info, warning, error); --no-net because the
# validator would otherwise fetch the homepage and the test must not need a network.
# The screenshots it lists are the pictures in docs/screenshots/ at 100%, each by its name and
# at its size, and none is left out.
check_metainfo() {
    need appstreamcli appstream
    status=0
    appstreamcli validate --no-net --strict "$1" || status=1
    local shots listed=0 line name size
    shots=$(cd "$(dirname "$0")/../docs/screenshots" && pwd)
    while read -r line; do
        [[ $line =~ width=\"([0-9]+)\"\ height=\"([0-9]+)\"\>https://[^\<]*/([^/\<]+)\< ]] || continue
        name=${BASH_REMATCH[3]}
        listed=$((listed + 1))
        [[ -f $shots/$name ]] || { fail "screenshot $name is not in docs/screenshots"; continue; }
        size=$(png_size "$shots/$name")
        [[ $size == "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" ]] ||
            fail "screenshot $name is $size, listed as ${BASH_REMATCH[1]}x${BASH_REMATCH[2]}"
    done < <(grep '<image ' "$1")
    local pictures
    pictures=$(find "$shots" -name '*.png' ! -name '*@2x.png' | wc -l)
    [[ $listed -eq $pictures ]] || fail "$listed screenshots listed, $pictures in docs/screenshots"
    echo "screenshots listed: $listed"
    return $status
}

# Reads a PNG's width and height from its IHDR chunk (bytes 16 to 23), without any image tool.
png_size() {
    local -a b
    read -ra b < <(od -An -tu1 -j16 -N8 "$1")
    [[ ${#b[@]} -eq 8 ]] || return 1
    echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

check_tree() {
    need desktop-file-validate desktop-file-utils
    need appstreamcli appstream
    local build=$1 id=$2
    # Global, not local: the EXIT trap runs after this function has returned.
    root=$(mktemp -d) || exit 1
    trap 'rm -rf "$root"' EXIT
    if ! cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1; then
        cat "$root/install.log"
        fail "cmake --install did not succeed"
        return
    fi
    local usr=$root/usr share=$root/usr/share
    echo "installed:"
    (cd "$root" && find usr -type f | sort)

    [[ -x $usr/games/quorvel ]] || fail "games/quorvel is missing or not executable"
    local desktop=$share/applications/$id.desktop metainfo=$share/metainfo/$id.metainfo.xml
    [[ -f $desktop ]] || fail "share/applications/$id.desktop is missing"
    [[ -f $metainfo ]] || fail "share/metainfo/$id.metainfo.xml is missing"
    for size in 16 32 48 64 128 256; do
        local icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
        if [[ ! -f $icon ]]; then
            fail "icon ${size}x${size}/apps/$id.png is missing"
        elif [[ $(png_size "$icon") != "${size}x${size}" ]]; then
            fail "icon in ${size}x${size} is $(png_size "$icon")"
        fi
    done
    local svg=$share/icons/hicolor/scalable/apps/$id.svg
    if [[ ! -f $svg ]]; then
        fail "icon scalable/apps/$id.svg is missing"
    elif ! grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg"; then
        fail "scalable/apps/$id.svg is not an SVG picture"
    fi
    for doc in LICENSE README.md copyright changelog.gz; do
        [[ -f $share/doc/quorvel/$doc ]] || fail "share/doc/quorvel/$doc is missing"
    done
    # Compressed as Debian wants it: gzip -n leaves the name and the time out of the header, so
    # byte 3 (the flags) has no FNAME bit and bytes 4 to 7 (the time) are zero.
    local gz
    for gz in "$share/doc/quorvel/changelog.gz" "$share/man/man6/quorvel.6.gz"; do
        if [[ ! -f $gz ]]; then
            fail "${gz#"$root/"} is missing"
        elif [[ $(od -An -tx1 -j3 -N5 "$gz" | tr -d ' \n') != 0000000000 ]]; then
            fail "${gz#"$root/"} has a name or a time stamp in its gzip header"
        fi
    done

    # The pieces must name each other: the menu entry's icon and program, the metainfo's id.
    if [[ -f $desktop ]]; then
        grep -qx "Icon=$id" "$desktop" || fail "the desktop file's Icon is not $id"
        grep -qx "Exec=quorvel" "$desktop" || fail "the desktop file's Exec is not quorvel"
        check_desktop "$desktop" || fail "the installed desktop file does not validate"
    fi
    if [[ -f $metainfo ]]; then
        grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            fail "the metainfo does not launch $id.desktop"
    fi
    # validate-tree also checks that the launchable desktop file is there and agrees.
    appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"
}

# Makes the package from the build with cpack, in a scratch folder, and runs lintian on it at
# its default level: any error or warning fails, relro and PIE among them. The notes lintian files
# as information are shown too, but pass: "hardening-no-fortify-functions" says only that the
# program calls no checked libc function, which is also so when every call is proven safe at
# compile time, as Quorvel's are. The stack protector, which lintian does not look for, is read
# off the packaged program: its check function is imported only when the flag was given.
# Makes the Debian package from the build with cpack in a scratch folder ($root, removed on
# exit) and sets $deb to it; on failure says why and returns 1.
make_package() {
    local build=$1
    root=$(mktemp -d) || exit 1
    trap 'rm -rf "$root"' EXIT
    if ! (cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root") \
        >"$root/cpack.log" 2>&1; then
        cat "$root/cpack.log"
        fail "cpack -G DEB did not succeed"
        return 1
    fi
    deb=$(find "$root" -maxdepth 1 -name 'quorvel_*.deb' | head -n1)
    [[ -n $deb ]] || { fail "cpack made no quorvel_*.deb"; return 1; }
    echo "package: ${deb##*/}"
}

check_lintian() {
    need lintian lintian
    need dpkg-shlibdeps dpkg-dev
    local build=$1 hardened=$2
    make_package "$build" || return
    dpkg-deb --contents "$deb" | awk '{print $1, $6}'
    # On a Wayland-only desktop Quorvel needs Qt's Wayland plugin, and says so when it is missing.
    dpkg-deb --field "$deb" Recommends | grep -qw qt6-wayland ||
        fail "the package does not recommend qt6-wayland"
    local out
    # --display-info shows the notes too, so that the hardening ones can be seen; the warning
    # that lintian should not run as root is left out (CI runs as root).
    out=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 |
        grep -v '^running with root privileges')
    echo "lintian:"
    [[ -n $out ]] && echo "$out"
    grep -qE '^[EW]: ' <<<"$out" && fail "lintian reports errors or warnings"
    if [[ $hardened != hardened ]]; then
        echo "not looking for the stack protector: the build was configured without hardening"
        return
    fi
    need nm binutils
    dpkg-deb --extract "$deb" "$root/unpacked"
    local symbols
    symbols=$(nm -D --undefined-only "$root/unpacked/usr/games/quorvel")
    grep -qw __stack_chk_fail <<<"$symbols" ||
        fail "the program was built without -fstack-protector-strong"
}

# A package that declares an older C library than its program needs installs where the program
# cannot start ("version `GLIBC_...' not found"). dpkg-shlibdeps reads the versions off the
# symbols the program imports, so a version needed without a symbol (a link option's, such as
# GLIBC_ABI_DT_RELR for packed relocations) escapes it; this reads every GLIBC_ version the
# packaged program needs from its version-needs section and compares the highest with the
# package's "libc6 (>= X)".
check_glibc() {
    need readelf binutils
    make_package "$1" || return
    local depends declared
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    declared=$(grep -oE '(^|[ ,])libc6 \(>= [^)]+\)' <<<"$depends" | sed -E 's/.*>= ([^)]+)\)/\1/')
    [[ -n $declared ]] || { fail "the package declares no libc6 (>= version)"; return; }
    dpkg-deb --extract "$deb" "$root/unpacked"
    local needs name version highest=
    needs=$(readelf --version-info --wide "$root/unpacked/usr/games/quorvel" |
        sed -n '/^Version needs section/,/^$/s/.*Name: \(GLIBC_[^ ]*\).*/\1/p' | sort -u)
    [[ -n $needs ]] || { fail "readelf finds no GLIBC_ version the program needs"; return; }
    for name in $needs; do
        case $name in
        GLIBC_[0-9]*) version=${name#GLIBC_} ;;
        # A version that names an ABI feature: packed relative relocations came with 2.36.
        GLIBC_ABI_DT_RELR) version=2.36 ;;
        *)
            fail "the program needs $name, which no known glibc release number stands for"
            continue
            ;;
        esac
        echo "needs $name (glibc $version)"
        if [[ -z $highest ]] || dpkg --compare-versions "$version" gt "$highest"; then
            highest=$version
        fi
    done
    echo "highest needed: $highest; declared: libc6 (>= $declared)"
    dpkg --compare-versions "$declared" ge "$highest" ||
        fail "the package declares libc6 (>= $declared), the program needs glibc $highest"
}

status=0
case "${1:-}" in
desktop) check_desktop "$2" || status=1 ;;
metainfo) check_metainfo "$2" || status=1 ;;
tree) check_tree "$2" "$3" ;;
lintian) check_lintian "$2" "$3" ;;
glibc) check_glibc "$2" ;;
*)
    echo "usage: $0 desktop FILE | metainfo FILE | tree BUILD_DIR APP_ID |" \
        "lintian BUILD_DIR hardened|unhardened | glibc BUILD_DIR" >&2
    exit 2
    ;;
esac
[[ $status -eq 0 ]] && echo "PASS" || echo "FAILED"
exit $status
