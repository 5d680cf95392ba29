#!/usr/bin/env bash
# Builds Quorvel for 64-bit Windows on Debian 12 and tests it under Wine:
#   1. installs the MinGW-w64 toolchain, Wine, Xvfb and zip with apt;
#   2. builds a minimal Qt (Core, Gui, Widgets, Test) for MinGW from Debian's own qt6-base source,
#      once, into a cache folder outside the work tree, reused while it is there;
#   3. cross-builds Quorvel (the `windows` preset) and runs its test suite under Wine, on an Xvfb
#      and in Wine prefixes of its own: without and with Wine's own fonts, at 96 and 144 dpi;
#   4. writes quorvel-VERSION-windows-x64.zip and checks that it runs unpacked alone.
#
#   tools/windows.sh           all of the above
#   tools/windows.sh qt        only step 2, then prints the Qt folder
#
# QUORVEL_QT_MINGW_CACHE picks another cache folder (default ~/.cache/quorvel).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

triplet=x86_64-w64-mingw32
source "$src/tools/packages.sh"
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
        package_installed "$p" || missing+=("$p")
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

# Fetches Debian's qt6-base source of the installed version into `$1`, with a source list of our
# own: a deb-src line for the mirror this machine takes qt6-base-dev from. The system's apt
# configuration is left as it is.
fetch_qt_source() {
    local work=$1 apt_dir=$1/apt
    mkdir -p "$apt_dir"
    mirror_source deb-src "qt6-base-dev:$(dpkg --print-architecture)" >"$apt_dir/sources.list" || exit 1
    private_apt "$apt_dir" update -qq
    (cd "$work" && private_apt "$apt_dir" source -qq "qt6-base=$qt_version" >/dev/null)
}

build_qt() {
    qt_version=$(package_version qt6-base-dev source:Version)
    [[ -n $qt_version ]] || { echo "qt6-base-dev is not installed" >&2; exit 1; }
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
# nothing here needs .NET or a browser engine. No menu builder: it writes menus, menu entries and
# file types for the prefix into the home folder.
wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}

stop_wine() {
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
}

# Debian's fonts-wine, the package Debian's wine recommends and a player's Wine has: Wine's own
# "MS Sans Serif", Tahoma and the rest. Fetched once with apt-get download and unpacked into
# `$1`, not installed: the first run of the suite is in a prefix without them.
wine_fonts() {
    local dir=$1
    if [[ ! -f $dir/.complete ]]; then
        rm -rf "$dir"
        mkdir -p "$dir/deb"
        (cd "$dir/deb" && apt-get download -qq fonts-wine 2>/dev/null)
        dpkg-deb -x "$dir"/deb/fonts-wine_*.deb "$dir/root"
        touch "$dir/.complete"
    fi
    echo "$dir/root/usr/share/wine/fonts"
}

# The dots per inch Windows' display settings give the programs started in the prefix after it.
wine_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
}

# ---------------------------------------------------------------------------------------------
# The zip, and a run of it on a machine with nothing else: a fresh Wine prefix, no Qt on PATH
# ---------------------------------------------------------------------------------------------
# Text files as Windows' own editors read them: every line ended by CR LF.
crlf() {
    sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

# The Debian package a file of the build comes from, and its version: "name version". dpkg -S
# says "name:arch: file" for a package installed for more than one architecture; the version is
# that of the architecture named.
package_of() {
    local owner package
    owner=$(dpkg -S "$(realpath "$1")" 2>/dev/null | head -n1)
    owner=${owner%%: *}
    package=${owner%%:*}
    [[ -n $package ]] || { echo "No Debian package holds $1" >&2; exit 1; }
    echo "$package $(dpkg-query -W -f='${Version}' "$owner")"
}

# CONTENTS.txt and licenses/ in the zip folder `$1`: every file the zip holds, its version and
# where it comes from, and the licences that come with them, as Qt's LGPL and the GCC run-time
# library's exception ask of whoever passes the zip on.
write_contents() {
    local stage=$1 qt_version qt runtime runtime_version winpthreads
    # The version build_qt built, the host's own (it runs in a subshell of its own).
    qt_version=$(package_version qt6-base-dev source:Version)
    qt=${qt_version%%+*}
    runtime=$(package_of "$("$triplet-g++-posix" -print-file-name=libstdc++-6.dll)")
    winpthreads=$(package_of "$("$triplet-g++-posix" -print-file-name=libwinpthread-1.dll)")
    runtime_version=${runtime#* }
    mkdir -p "$stage/licenses"
    crlf /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.txt"
    crlf /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
    crlf "/usr/share/doc/$(package_of /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 | cut -d' ' -f1)/copyright" \
        "$stage/licenses/Qt.txt"
    crlf "/usr/share/doc/${runtime%% *}/copyright" "$stage/licenses/GCC-runtime.txt"
    crlf "/usr/share/doc/${winpthreads%% *}/copyright" "$stage/licenses/mingw-w64.txt"
    # One entry for each origin: the files, then what they are and their licence, indented.
    local qt_files= gcc_files= file
    while read -r file; do
        case $file in
            quorvel.exe | "") ;;
            Qt6*.dll | platforms/* | styles/*) qt_files+="${qt_files:+, }${file//\//\\}" ;;
            libstdc++-6.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll) gcc_files+="${gcc_files:+, }$file" ;;
            *) echo "CONTENTS.txt has no entry for $file" >&2; exit 1 ;;
        esac
    done <"$build/zip-files.txt"
    entry() {
        echo "$1"
        echo "$2" | fold -s -w 92 | sed 's/ *$//; s/^/    /'
    }
    {
        echo "Quorvel $version for 64-bit Windows: the files of this zip, their versions and licences."
        echo
        entry "quorvel.exe" "Quorvel $version. MIT licence: LICENSE.txt."
        entry "$qt_files" "Qt $qt, built unmodified for MinGW from Debian's qt6-base $qt_version source (apt-get source qt6-base=$qt_version). GNU LGPL version 3: licenses\\LGPL-3.txt, which adds to licenses\\GPL-3.txt. Qt's copyright notices: licenses\\Qt.txt."
        entry "$gcc_files" "The GCC ${runtime_version%%-*} run-time library (Debian's ${runtime/ / }) and mingw-w64's winpthreads (Debian's ${winpthreads/ / }). The GCC run-time: GNU GPL version 3 with the GCC Runtime Library Exception 3.1, which lets it go with programs under any licence: licenses\\GPL-3.txt, and the exception with the notices in licenses\\GCC-runtime.txt. winpthreads: MIT (Expat) licence, in licenses\\mingw-w64.txt."
        entry "README.txt, README-full.txt, LICENSE.txt, CONTENTS.txt, licenses\\" "How to use Quorvel on Windows, the whole README, Quorvel's licence, this list, and the licences named here."
    } | sed 's/$/\r/' >"$stage/CONTENTS.txt"
}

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
    # Named so that Windows opens them with a double-click, with Windows' line ends.
    # README.txt is the Windows player's own; the whole README goes beside it.
    crlf dist/README-windows.txt "$stage/$name/README.txt"
    crlf README.md "$stage/$name/README-full.txt"
    crlf LICENSE "$stage/$name/LICENSE.txt"
    write_contents "$stage/$name"
    # The same sources give the same zip: every date is the last commit's.
    local when
    when=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
    find "$stage" -exec touch -h -d "@$when" {} +
    rm -f "$zip"
    (cd "$stage" && find "$name" -print0 | LC_ALL=C sort -z | xargs -0 zip -X -q -D "$zip")
    rm -rf "$stage"
}

# What the zip must hold besides the programs: every text file with CR LF line ends only, and a
# CONTENTS.txt that names every file of the zip, with the licences it names beside it.
check_zip_contents() {
    local zip=$1 scratch
    scratch=$(mktemp -d)
    (
        trap 'rm -rf "$scratch"' EXIT
        cd "$scratch" && unzip -q "$zip"
        local folder text file licence
        folder=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d)
        while read -r text; do
            if [[ $(grep -c $'\r$' "$text") -ne $(wc -l <"$text") ]] || [[ ! -s $text ]]; then
                echo "FAIL: ${text#"$folder"/} has lines that do not end in CR LF" >&2
                exit 1
            fi
        done < <(find "$folder" -name '*.txt')
        while read -r file; do
            [[ -n $file ]] || continue
            [[ -f $folder/$file ]] || { echo "FAIL: $file is not in the zip" >&2; exit 1; }
            grep -qF "${file//\//\\}" "$folder/CONTENTS.txt" \
                || { echo "FAIL: CONTENTS.txt does not name $file" >&2; exit 1; }
        done <"$build/zip-files.txt"
        while read -r licence; do
            [[ -s $folder/${licence//\\//} ]] \
                || { echo "FAIL: CONTENTS.txt names $licence, which the zip lacks" >&2; exit 1; }
        done < <(grep -o 'licenses\\[A-Za-z0-9-]*\.txt\|LICENSE\.txt' "$folder/CONTENTS.txt" | sort -u)
        grep -q "GCC Runtime Library Exception" "$folder/licenses/GCC-runtime.txt" \
            || { echo "FAIL: the GCC run-time's exception is not in the zip" >&2; exit 1; }
        grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$folder/licenses/LGPL-3.txt" \
            || { echo "FAIL: the LGPL is not in the zip" >&2; exit 1; }
        echo "The zip names what it holds: CONTENTS.txt, licenses/, CR LF line ends"
    )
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

# A window of quorvel.exe that is shown and is none of the windows named as arguments, once
# there is one; empty after a minute without.
wine_window() {
    local window= candidate known
    for _ in $(seq 120); do
        for candidate in $(xdotool search --onlyvisible --classname quorvel.exe 2>/dev/null); do
            for known in "$@"; do [[ $candidate == "$known" ]] && continue 2; done
            window=$candidate
            break 2
        done
        sleep 0.5
    done
    echo "$window"
}

# Waits until the window `$1` is no longer shown.
wine_window_gone() {
    for _ in $(seq 120); do
        xdotool search --onlyvisible --classname quorvel.exe 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.5
    done
    echo "FAIL: window $1 stays on screen" >&2
    exit 1
}

# Clicks the middle of the control at `left top width height` (twips) in `window`, at `dpi`.
click_twips() {
    local window=$1 dpi=$2 left=$3 top=$4 width=$5 height=$6
    xdotool mousemove --window "$window" $(((left + width / 2) * dpi / 1440)) \
        $(((top + height / 2) * dpi / 1440)) click 1
}

# The three windows and a message box of the unpacked zip, in a fresh prefix with Wine's own
# fonts at `dpi`, Wine drawing the frames as Windows does: saved as PNGs into `$3`.
wine_fonts_screenshots() {
    local zip=$1 dpi=$2 out=$3 scratch
    scratch=$(mktemp -d)
    mkdir -p "$out"
    (
        trap 'stop_wine; rm -rf "$scratch"' EXIT
        unset WINEPATH
        wine_prefix "$scratch/prefix"
        cp "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
        wine_dpi "$dpi"
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
        wineserver -w
        mkdir -p "$scratch/zip" "$scratch/player/dukemaps" "$scratch/game"
        (cd "$scratch/zip" && unzip -q "$zip")
        cp "$build/quorvel_fakegame.exe" "$scratch/game/duke3d.exe"
        local map
        for map in "Alien Hive.map" "Лунная база.map" "Ωmega Station.map" "Toxic Dump.MAP"; do
            printf 'BUILD map placeholder\n' >"$scratch/player/dukemaps/$map"
        done
        printf '[Dukepath]\r\n%s\r\n\r\n' "Z:${scratch//\//\\}\\game" >"$scratch/player/quorvel.ini"
        local program
        program=$(find "$scratch/zip" -name quorvel.exe)
        (cd "$scratch/player" && exec wine "$program" >/dev/null 2>&1) &
        local main message config about
        main=$(wine_window)
        [[ -n $main ]] || { echo "FAIL: no main window with Wine's fonts at $dpi dpi" >&2; exit 1; }
        sleep 2
        import -window "$main" "$out/main.png"
        # "Load Duke 3D Level" with no map chosen: the message box, in the frame Wine draws.
        click_twips "$main" "$dpi" 240 2880 1935 675
        message=$(wine_window "$main")
        [[ -n $message ]] || { echo "FAIL: no message box at $dpi dpi" >&2; exit 1; }
        sleep 1
        import -window "$message" "$out/message.png"
        xdotool windowfocus --sync "$message" 2>/dev/null || true
        xdotool key Return
        wine_window_gone "$message"
        click_twips "$main" "$dpi" 120 120 4605 2610 # the title picture
        config=$(wine_window "$main" "$message")
        [[ -n $config ]] || { echo "FAIL: no configuration window at $dpi dpi" >&2; exit 1; }
        sleep 2
        import -window "$config" "$out/configuration.png"
        click_twips "$config" "$dpi" 1560 3480 1215 645 # Return to Quorvel
        wine_window_gone "$config"
        sleep 1
        click_twips "$main" "$dpi" 360 3600 1770 690 # the maker's logo
        about=$(wine_window "$main" "$message" "$config")
        [[ -n $about ]] || { echo "FAIL: no about window at $dpi dpi" >&2; exit 1; }
        sleep 2
        import -window "$about" "$out/about.png"
        echo "With Wine's fonts at $dpi dpi: screenshots in $out"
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
# The version, as project() gives it to the build.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

trap 'stop_wine; stop_xvfb' EXIT
start_xvfb
# The suite runs whole in a prefix with only the fonts Wine finds on this machine (the Liberation
# fonts, which have the metrics of Windows' own) at 96 dpi. Its tests on Windows' own platform
# (labelled "faces"), which see the faces and the dpi the system gives, run again at 144 dpi and
# in a prefix with Wine's own fonts in C:\windows\Fonts, at 96 and 144 dpi; the others, offscreen
# with fonts from a folder, would only repeat themselves there. The tests' ctest environment
# names $build/wineprefix: a link to the prefix of the run.
fonts=$(wine_fonts "$build/fonts-wine")
[[ -L $build/wineprefix || ! -e $build/wineprefix ]] || rm -rf "$build/wineprefix"
for kind in plain wine-fonts; do
    mkdir -p "$build/wineprefix-$kind"
    ln -sfn "wineprefix-$kind" "$build/wineprefix"
    wine_prefix "$build/wineprefix"
    if [[ $kind == wine-fonts ]]; then
        cp "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    for dpi in 96 144; do
        wine_dpi "$dpi"
        only=()
        if [[ $kind != plain || $dpi != 96 ]]; then
            only=(-L faces)
        fi
        echo "The suite under Wine: $kind, $dpi dpi${only:+ (the tests labelled faces)}"
        # A test that hangs (a modal box nobody answers) fails after five minutes instead of
        # holding CI.
        ctest --preset windows -j "$(nproc)" --timeout 300 "${only[@]}"
        stop_wine
    done
done

zip=$src/build/quorvel-$version-windows-x64.zip
make_zip "$build" "$zip"
echo "Wrote $zip ($(du -h "$zip" | cut -f1))"
check_zip_contents "$zip"
check_zip "$zip" "$build/zip-first-run.png"
for dpi in 96 144; do
    wine_fonts_screenshots "$zip" "$dpi" "$build/screenshots-wine-fonts-$dpi"
done
