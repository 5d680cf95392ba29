#!/usr/bin/env bash
# Builds Quorvel and renders its three windows, at 100% and at 200% (QT_SCALE_FACTOR=2), into
# docs/screenshots/{main,configuration,about}[@2x].png, on an Xvfb server of its own.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/docs/screenshots

bash "$src/tools/deps.sh" run
# What only this script needs: the X server, a way to click, a way to grab a window.
extra=()
for p in xvfb xauth xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || extra+=("$p")
done
if [[ ${#extra[@]} -gt 0 ]]; then
    echo "Installing: ${extra[*]}"
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi

cmake --preset default -S "$src" >/dev/null
cmake --build "$src/build/default" --target quorvel
quorvel=$src/build/default/quorvel

# A player's folders. The path is fixed, not mktemp's, because the configuration window shows
# it: the same run must give the same pictures.
demo=/tmp/quorvel-demo
rm -rf "$demo"
mkdir -p "$demo/player/dukemaps" "$demo/duke3d"
for map in "Alien Hive.map" "City Siege.MAP" "Moon Base.map" "Nuclear Winter.map" \
    "Red Light District.map" "Toxic Dump.map"; do
    printf 'BUILD map placeholder\n' >"$demo/player/dukemaps/$map"
done
printf '#!/bin/sh\n# Stands in for the game in the screenshots.\nexit 0\n' >"$demo/duke3d/duke3d.exe"
chmod +x "$demo/duke3d/duke3d.exe"
: >"$demo/duke3d/DUKE3D.GRP"
: >"$demo/duke3d/GAME.CON"
printf '[Dukepath]\r\n%s\r\n\r\n' "$demo/duke3d" >"$demo/player/quorvel.ini"

display=95
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1600x1200x24 >"/tmp/quorvel-shots-xvfb-$display.log" 2>&1 &
xvfb=$!
app=
cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$demo"
}
trap 'cleanup || true' EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$out"

# Starts Quorvel in folder $1 and sets $win to its first window once that is on screen.
start_in() {
    # The pointer starts in the middle of the screen, over the window: a tooltip would show.
    xdotool mousemove 0 0
    (cd "$1" && exec "$quorvel") >/dev/null 2>&1 &
    app=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -1) || true
    [[ -n $win ]] || { echo "Quorvel showed no window (started in $1)." >&2; exit 1; }
}

stop() {
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
}

# Grabs window $1 into $2: only the window's own pixels (there is no window manager, so no frame).
grab() {
    sleep 0.5 # let the first paint reach the screen
    import -window "$1" "$2"
    echo "$(basename "$2"): $(identify -format '%wx%h' "$2")"
}

for scale in 1 2; do
    suffix=
    [[ $scale -eq 2 ]] && suffix=@2x
    export QT_SCALE_FACTOR=$scale

    # The main window: quorvel.ini names the game folder and dukemaps is there. The hint under
    # the title hides itself 3 seconds after the start, so this shot comes first.
    start_in "$demo/player"
    main=$win
    grab "$main" "$out/main$suffix.png"

    # The about window: a click on the maker's logo (24,240, 118x46 at 100%).
    xdotool mousemove --window "$main" $((83 * scale)) $((263 * scale)) click 1
    xdotool mousemove 0 0 # away, so that the logo's tooltip stays hidden
    about=
    for _ in $(seq 50); do
        about=$(xdotool search --onlyvisible --pid "$app" | grep -vx "$main" | head -1 || true)
        [[ -n $about ]] && break
        sleep 0.1
    done
    [[ -n $about ]] || { echo "The about window did not open." >&2; exit 1; }
    grab "$about" "$out/about$suffix.png"
    stop

    # The configuration window opens by itself where there is no quorvel.ini; started in the
    # game folder, its file list shows duke3d.exe.
    start_in "$demo/duke3d"
    grab "$win" "$out/configuration$suffix.png"
    stop
done
echo "Written to $out"
