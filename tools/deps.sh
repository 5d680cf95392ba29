#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages Quorvel needs and that are not there yet.
#   tools/deps.sh run    what building and running Quorvel needs (its benchmarks included)
#   tools/deps.sh test   that, plus what the test suite needs (Xvfb, validators, clang, lintian,
#                        a window manager, a Wayland compositor, the accessibility bus, Orca)
#   tools/deps.sh bench  that of run, plus the X server and session bus the benchmarks start
set -euo pipefail

# libxcb1-dev, libxau-dev: Quorvel asks the X server whether it answers, with a look at the
# file of keys first, and sets its windows' frame there.
# libfontconfig-dev: Quorvel reads the font configuration ahead, on a thread, while Qt starts.
# libx11-dev, libxdamage-dev: the benchmarks' X watcher; libxtst-dev: the real-window tests'
# pointer and keys, sent through XTest. Both are built with everything else.
# python3-minimal: the build writes the pictures' pixels from the PNGs (art/pixels.py).
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxcb1-dev libxau-dev
          libfontconfig-dev libx11-dev libxdamage-dev libxtst-dev fonts-liberation
          python3-minimal)
case "${1:-run}" in
test)
    # x11-utils: xwininfo, with which a test finds Quorvel's window on an X server of its own.
    packages+=(xvfb xauth x11-xserver-utils x11-utils desktop-file-utils appstream clang
               libclang-rt-14-dev)
    # The layout check of the C++ sources (tools/format.sh): clang-format of Debian 12 itself.
    packages+=(clang-format-14)
    # The package test: dpkg-buildflags for the hardening flags, dpkg-shlibdeps, and lintian.
    packages+=(dpkg-dev lintian)
    # The save tests give quorvel.ini an ACL and an extended attribute with setfacl and setfattr.
    packages+=(acl attr)
    # Frames under a real window manager; Wayland alone and with XWayland on a headless weston;
    # the program as a screen reader reaches it over AT-SPI.
    packages+=(openbox weston qt6-wayland xwayland at-spi2-core python3-pyatspi dbus-daemon)
    # dbus-launch, which libdbus runs where there is no session bus: a test starts Quorvel so.
    packages+=(dbus-x11)
    # Orca speaking the program, keys typed with xdotool; its speech server, speech-dispatcher,
    # writes to a file through its generic module, its sound to libao's null device.
    packages+=(orca speech-dispatcher speech-dispatcher-audio-plugins libao4 xdotool)
    ;;
bench) packages+=(xvfb dbus-daemon) ;;
esac

source "$(dirname "$0")/packages.sh"
missing=()
for p in "${packages[@]}"; do
    package_installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
