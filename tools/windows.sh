#!/usr/bin/env bash
# Builds Quorvel for 64-bit Windows on Debian 12 and tests it under Wine:
#   1. installs the MinGW-w64 toolchain, Wine, Xvfb and zip with apt;
#   2. builds a minimal Qt (Core, Gui, Widgets, Test) for MinGW from Debian's own qt6-base source,
#      once, into a cache folder outside the work tree, reused while it is there;
#   3. cross-builds Quorvel (the `windows` preset) and runs its test suite under Wine, on an Xvfb
#      and in a Wine prefix of its own;
#   4. writes quorvel-1.0-windows-x64.zip and checks that it runs unpacked alone.
#
#   tools/windows.sh           all of the above
#   tools/windows.sh qt        only step 2, then prints the Qt folder
#
# QUORVEL_QT_MINGW_CACHE picks another cache folder (default ~/.cache/quorvel).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

triplet=x86_64-w64-mingw32
cache_root=${QUORVEL_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}

# ---------------------------------------------------------------------------------------------
# Packages
# ---------------------------------------------------------------------------------------------
install_packages() {
    local packages=(cmake ninja-build g++ qt6-base-dev dpkg-dev g++-mingw-w64-x86-64-posix
                    python3-minimal wine wine64 xvfb xauth xdotool zip unzip imagemagick
                    fonts-liberation)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
}

# ---------------------------------------------------------------------------------------------
# Qt for MinGW
# ---------------------------------------------------------------------------------------------
# The host Qt's version, once it is installed: the cross-built one must match it exactly, since
# its moc, rcc and uic are the host's.
qt_version=
# Everything that changes the built Qt is in these options, and so in the cache folder's name.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DINPUT_opengl=no
    -DFEATURE_tabletevent=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    # Windows' DirectWrite font database is built only with Direct2D.
    -DFEATURE_direct2d=ON
    # What Quorvel never shows, to keep the build short: it is most of the time CI spends.
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_datetimeedit=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_widgets=ON
)

qt_dir() {
    local key
    key=$( { printf '%s\n' "$qt_version" "${qt_options[@]}"; "$triplet-g++-posix" -dumpfullversion; } \
           | sha256sum | cut -c1-12)
    echo "$cache_root/qt-mingw-${qt_version//[^A-Za-z0-9.+-]/_}-$key"
}

# Runs apt-get with a source list of our own: a deb-src line for the mirror this machine takes
# qt6-base-dev from, read from its own configuration. The system's apt configuration is left as
# it is.
private_apt() {
    local apt_dir=$1; shift
    apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/none" \
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
            -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1 "$@"
}

fetch_qt_source() {
    local work=$1 apt_dir=$1/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
    # "500 <uri> <suite>/<component> <arch> Packages" for the installed version.
    local line uri suite component
    line=$(apt-cache policy qt6-base-dev | awk '/^ \*\*\*/ {found=1; next} found && $2 ~ /:\/\// {print; exit}')
    [[ -n $line ]] || { echo "No mirror found for qt6-base-dev in apt's configuration" >&2; exit 1; }
    read -r _ uri suite _ <<<"$line"
    component=${suite#*/}
    suite=${suite%%/*}
    # The key that signs that mirror, where the system's deb822 sources name one.
    local keyring options=
    keyring=$(awk -v uri="$uri" '
        /^URIs:/ { hit = 0; for (i = 2; i <= NF; i++) if ($i == uri) hit = 1 }
        /^Signed-By:/ && hit { print $2; exit }
        /^$/ { hit = 0 }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [[ -n $keyring && -f $keyring ]] && options="[signed-by=$keyring] "
    echo "deb-src $options$uri $suite $component" >"$apt_dir/sources.list"
    private_apt "$apt_dir" update -qq
    (cd "$work" && private_apt "$apt_dir" source -qq "qt6-base=$qt_version" >/dev/null)
}

build_qt() {
    qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    local dest
    dest=$(qt_dir)
    if [[ -f $dest/.complete ]]; then
        echo "$dest"
        return 0
    fi
    mkdir -p "$cache_root"
    # Built and installed in a scratch folder beside the cache, moved into place only when
    # complete: an interrupted build never leaves a folder that looks done.
    local work
    work=$(mktemp -d "$cache_root/.build-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    echo "Building Qt $qt_version for MinGW into $dest (once)" >&2
    fetch_qt_source "$work" >&2
    local qtsrc
    qtsrc=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    [[ -d $qtsrc ]] || { echo "apt-get source gave no qt6-base folder" >&2; exit 1; }
    cmake -G Ninja -S "$qtsrc" -B "$work/build" -Wno-dev \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
        -DCMAKE_C_COMPILER="$triplet-gcc-posix" -DCMAKE_CXX_COMPILER="$triplet-g++-posix" \
        -DCMAKE_RC_COMPILER="$triplet-windres" \
        -DCMAKE_FIND_ROOT_PATH="/usr/$triplet" \
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
        -DCMAKE_INSTALL_PREFIX="$work/install" \
        "${qt_options[@]}" >"$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 \
        || { grep -m 20 -B 2 -A 8 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$work/install/.complete"
    rm -rf "$dest"
    mv "$work/install" "$dest"
    rm -rf "$work"
    trap - EXIT
    echo "$dest"
}

# ---------------------------------------------------------------------------------------------
# Wine and a display of our own
# ---------------------------------------------------------------------------------------------
source "$src/tools/xvfb.sh"

# Readies the Wine prefix `$1` (made on first use) for the programs run in it. No Mono or Gecko:
# nothing here needs .NET or a browser engine.
wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}

stop_wine() {
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
}

# ---------------------------------------------------------------------------------------------
# The zip, and a run of it on a machine with nothing else: a fresh Wine prefix, no Qt on PATH
# ---------------------------------------------------------------------------------------------
make_zip() {
    local build=$1 zip=$2 name stage
    name=$(basename "$zip" .zip)
    stage=$(mktemp -d)
    mkdir -p "$stage/$name"
    while read -r file; do
        [[ -n $file ]] || continue
        mkdir -p "$stage/$name/$(dirname "$file")"
        cp "$build/$file" "$stage/$name/$file"
        # Symbols are for debugging here; without them the zip is half the size.
        "$triplet-strip" --strip-unneeded "$stage/$name/$file"
    done <"$build/zip-files.txt"
    # Named so that Windows opens them with a double-click.
    cp README.md "$stage/$name/README.txt"
    cp LICENSE "$stage/$name/LICENSE.txt"
    # The same sources give the same zip: every date is the last commit's.
    local when
    when=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
    find "$stage" -exec touch -h -d "@$when" {} +
    rm -f "$zip"
    (cd "$stage" && find "$name" -print0 | LC_ALL=C sort -z | xargs -0 zip -X -q -D "$zip")
    rm -rf "$stage"
}

# Unpacks `zip` into an empty folder and starts it there in a new Wine prefix with no WINEPATH:
# it must show its first-run configuration window, which is saved as a screenshot to `$2`.
check_zip() {
    local zip=$1 shot=$2 scratch
    scratch=$(mktemp -d)
    (
        trap 'stop_wine; rm -rf "$scratch"' EXIT
        unset WINEPATH
        wine_prefix "$scratch/prefix"
        mkdir "$scratch/player"
        (cd "$scratch/player" && unzip -q "$zip")
        local folder
        folder=$(find "$scratch/player" -mindepth 1 -maxdepth 1 -type d)
        # Started from its own folder, with no quorvel.ini there yet: the first run.
        (cd "$folder" && exec wine quorvel.exe >/dev/null 2>&1) &
        local window=
        for _ in $(seq 120); do
            window=$(xdotool search --onlyvisible --classname quorvel.exe 2>/dev/null | head -n1) || true
            [[ -n $window ]] && break
            sleep 0.5
        done
        [[ -n $window ]] || { echo "FAIL: quorvel.exe from the zip showed no window" >&2; exit 1; }
        sleep 2 # let it paint
        import -window root "$shot"
        echo "The zip runs alone: first-run window shown (screenshot $shot)"
    )
}

install_packages
if [[ "${1:-}" == qt ]]; then
    build_qt
    exit 0
fi

QUORVEL_QT_MINGW=$(build_qt)
export QUORVEL_QT_MINGW
build=$src/build/windows
# A build folder made with another Qt (other options, another version) starts afresh: CMake
# would keep finding the Qt it found first.
fresh=()
if [[ -f $build/CMakeCache.txt ]] \
   && ! grep -qxF "QUORVEL_QT_MINGW:PATH=$QUORVEL_QT_MINGW" "$build/CMakeCache.txt"; then
    fresh=(--fresh)
fi
cmake --preset windows "${fresh[@]}" >/dev/null
cmake --build --preset windows -j "$(nproc)"

trap 'stop_wine; stop_xvfb' EXIT
start_xvfb
# The prefix the tests run in (their ctest environment names the same one).
wine_prefix "$build/wineprefix"
# A test that hangs (a modal box nobody answers) fails after five minutes instead of holding CI.
ctest --preset windows -j "$(nproc)" --timeout 300
stop_wine

zip=$src/build/quorvel-1.0-windows-x64.zip
make_zip "$build" "$zip"
echo "Wrote $zip ($(du -h "$zip" | cut -f1))"
check_zip "$zip" "$build/zip-first-run.png"
