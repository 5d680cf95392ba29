#!/usr/bin/env bash
# Builds Quorvel for 64-bit ARM Linux (arm64: the Raspberry Pi 3, 4 and 5 and other such boards)
# on a Debian 12 amd64 machine and tests it here, under emulation:
#   1. installs with apt the cross compiler and, through Debian's multiarch, the arm64 packages
#      Quorvel builds against, beside the machine's own;
#   2. fetches qemu-user from Debian's bookworm-backports into a cache folder outside the work
#      tree (it is not installed): Debian 12's own qemu 7.2 refuses the clone(CLONE_PIDFD) with
#      which Qt 6.4 starts a process, so no QProcess would start under it;
#   3. cross-builds Quorvel and its tests (the `arm64` preset) with warnings as errors;
#   4. runs the whole Linux suite, every arm64 program run by qemu-user: the tests start programs
#      of their own (the fake game, Quorvel itself), so the kernel is told to hand arm64 programs
#      to qemu with a binfmt_misc registration made in a user namespace of the suite's own
#      (Linux 6.7 and later), which nothing outside it sees and which ends with it;
#   5. writes build/arm64/quorvel_<version>_arm64.deb.
#
#   tools/arm64.sh                   all of the above
#   tools/arm64.sh test [ARGS...]    steps 1 to 4 only, with ctest's ARGS (-R tst_maplaunch)
#
# QUORVEL_QEMU_CACHE picks another cache folder (default ~/.cache/quorvel).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
source "$src/tools/packages.sh"

cache_root=${QUORVEL_QEMU_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
build=$src/build/arm64

# The user namespace's side of step 4: run as `arm64.sh inside QEMU COMMAND...` by the script
# itself, as root of a namespace of its own. Registers qemu for arm64 programs on a binfmt_misc
# of the namespace's own and runs COMMAND.
if [[ ${1:-} == inside ]]; then
    qemu=$2
    shift 2
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    # An ELF program (executable or position-independent) for the machine AArch64 (0xb7). "F":
    # qemu is opened now, so it need not be found from the program's own mounts; "P": the
    # program keeps the argv[0] it was started with.
    magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":quorvel-arm64:M::$magic:$mask:$qemu:FP" >/proc/sys/fs/binfmt_misc/register
    [[ $(head -n1 /proc/sys/fs/binfmt_misc/quorvel-arm64) == enabled ]] ||
        { echo "binfmt_misc did not take the registration for arm64 programs" >&2; exit 1; }
    if [[ -n ${QUORVEL_NAMESPACE_USER:-} ]]; then
        # Not root outside: the suite runs as that user again, in a namespace of its own below
        # this one, whose registration it shares.
        exec unshare --user --map-user="$QUORVEL_NAMESPACE_USER" \
            --map-group="$QUORVEL_NAMESPACE_GROUP" -- "$@"
    fi
    exec "$@"
fi

# ---------------------------------------------------------------------------------------------
# Packages
# ---------------------------------------------------------------------------------------------
# What the suite needs of the machine's own (the X servers, weston, lintian and the rest), the
# cross compiler, and the arm64 libraries of tools/deps.sh's list.
install_packages() {
    bash "$src/tools/deps.sh" test
    local host=(g++-aarch64-linux-gnu)
    local arm64=(qt6-base-dev libgl-dev libxcb1-dev libxau-dev libfontconfig-dev libx11-dev
                 libxdamage-dev libxtst-dev qt6-wayland)
    local missing=() p
    for p in "${host[@]}"; do package_installed "$p" || missing+=("$p"); done
    for p in "${arm64[@]}"; do package_installed "$p" arm64 || missing+=("$p:arm64"); done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || {
            echo "Please install as root: dpkg --add-architecture arm64; apt-get update;" \
                "apt-get install ${missing[*]}" >&2
            exit 1
        }
        sudo=(sudo)
    fi
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${sudo[@]}" dpkg --add-architecture arm64
    fi
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${sudo[@]}" "${apt[@]}" update -qq
    # The arm64 libraries must be the very versions of the amd64 ones beside them, so these may
    # be brought up to date with them.
    "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ---------------------------------------------------------------------------------------------
# qemu-user
# ---------------------------------------------------------------------------------------------
# qemu-aarch64 of bookworm-backports' qemu-user (statically linked, so it needs nothing else),
# fetched with apt-get download from the mirror this machine takes Debian's own packages from, and
# kept in the cache; prints its path.
fetch_qemu() {
    local dest
    dest=$(find "$cache_root" -maxdepth 2 -path "$cache_root/qemu-user-*/.complete" 2>/dev/null |
        sort -V | tail -n1)
    if [[ -n $dest ]]; then
        echo "${dest%/.complete}/qemu-aarch64"
        return 0
    fi
    mkdir -p "$cache_root"
    local work
    work=$(mktemp -d "$cache_root/.qemu-XXXXXX")
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/apt"
    mirror_source deb "qt6-base-dev:$(dpkg --print-architecture)" -backports >"$work/apt/sources.list"
    private_apt "$work/apt" update -qq
    (cd "$work" && private_apt "$work/apt" download -qq qemu-user 2>/dev/null)
    local deb version
    deb=$(find "$work" -maxdepth 1 -name 'qemu-user_*.deb' | head -n1)
    [[ -n $deb ]] || { echo "apt-get download qemu-user from backports gave no package" >&2; exit 1; }
    version=$(dpkg-deb --field "$deb" Version)
    mkdir -p "$work/root"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/root" ./usr/bin/qemu-aarch64
    dest=$cache_root/qemu-user-${version//[^A-Za-z0-9.+-]/_}
    rm -rf "$dest"
    mkdir -p "$dest"
    mv "$work/root/usr/bin/qemu-aarch64" "$dest/"
    touch "$dest/.complete"
    echo "$dest/qemu-aarch64"
}

# ---------------------------------------------------------------------------------------------
# The suite, in a user namespace with arm64 programs handed to qemu
# ---------------------------------------------------------------------------------------------
# binfmt_misc of a user namespace's own came with Linux 6.7.
check_kernel() {
    local release major minor
    release=$(uname -r)
    IFS=.- read -r major minor _ <<<"$release"
    if ((major < 6 || (major == 6 && minor < 7))); then
        echo "Linux $release cannot register qemu for arm64 programs in a user namespace" \
            "(that came with 6.7): the arm64 suite cannot run on this machine." >&2
        exit 1
    fi
}

# Runs `$@` (after the qemu path `$1`) in a user and mount namespace of its own, through the
# `inside` step above. As root every user and group keeps its number there, so the tests are
# what they are outside (root, who may act as any user); any other user is root there only to
# mount and register, and runs the command as itself.
in_namespace() {
    local qemu=$1
    shift
    if [[ $(id -u) -ne 0 ]]; then
        QUORVEL_NAMESPACE_USER=$(id -u) QUORVEL_NAMESPACE_GROUP=$(id -g) \
            unshare --user --map-root-user --mount --propagation private -- \
            bash "$src/tools/arm64.sh" inside "$qemu" "$@"
        return
    fi
    # unshare maps only single ids itself (more needs newuidmap), so the whole range is mapped
    # from here while the namespace's first process waits on a pipe.
    local fifo child status=0
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    unshare --user --mount --propagation private -- \
        bash -c 'read -r _ <"$0" && exec bash "$@"' "$fifo" "$src/tools/arm64.sh" inside "$qemu" "$@" &
    child=$!
    for _ in $(seq 500); do
        [[ $(readlink "/proc/$child/ns/user") != "$(readlink /proc/self/ns/user)" ]] && break
        sleep 0.01
    done
    echo "0 0 4294967295" >"/proc/$child/uid_map"
    echo "0 0 4294967295" >"/proc/$child/gid_map"
    echo go >"$fifo"
    rm -f "$fifo"
    wait "$child" || status=$?
    return $status
}

# The suite itself, run in the namespace: on an Xvfb of its own for the tests on real windows.
if [[ ${1:-} == suite ]]; then
    shift
    source "$src/tools/xvfb.sh"
    trap stop_xvfb EXIT
    start_xvfb
    ctest --preset arm64 -j "$(nproc)" "$@"
    exit
fi

# ---------------------------------------------------------------------------------------------
install_packages
check_kernel
qemu=$(fetch_qemu)
echo "qemu-user: $("$qemu" --version | head -n1)"

cmake --preset arm64 -DQUORVEL_ARM64_EMULATOR="$qemu" >/dev/null
cmake --build --preset arm64 -j "$(nproc)"

echo "The suite under emulation (arm64 programs run by qemu-user)"
if [[ ${1:-} == test ]]; then
    shift
    in_namespace "$qemu" bash "$src/tools/arm64.sh" suite "$@"
    exit
fi
in_namespace "$qemu" bash "$src/tools/arm64.sh" suite

rm -f "$build"/quorvel_*_arm64.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build" >/dev/null
rm -rf "$build/_CPack_Packages"
deb=$(find "$build" -maxdepth 1 -name 'quorvel_*_arm64.deb')
[[ -n $deb && $(dpkg-deb --field "$deb" Architecture) == arm64 ]] ||
    { echo "FAIL: cpack made no arm64 package" >&2; exit 1; }
echo "Wrote $deb ($(du -h "$deb" | cut -f1)); Depends: $(dpkg-deb --field "$deb" Depends)"
