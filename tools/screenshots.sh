#!/usr/bin/env bash
# Builds Quorvel and renders its three windows and a message box, at 100% and at 200%
# (QT_SCALE_FACTOR=2), into docs/screenshots/{main,configuration,about,message}[@2x].png, on an
# Xvfb server of its own with the openbox window manager, so that they show their frames.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/docs/screenshots

bash "$src/tools/deps.sh" run
# What only this script needs: the X server, a window manager, a way to click, a way to grab a
# window and to read its frame.
source "$src/tools/packages.sh"
extra=()
for p in xvfb xauth openbox xdotool x11-utils imagemagick; do
    package_installed "$p" || extra+=("$p")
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

source "$src/tools/xvfb.sh"
app= openbox=
cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [[ -n $openbox ]] && kill "$openbox" 2>/dev/null && wait "$openbox" 2>/dev/null
    stop_xvfb
    rm -rf "$demo"
}
trap 'cleanup || true' EXIT
start_xvfb 1600x1200
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$out" "$demo/home"
# openbox with its default settings (a home of its own), ready once it runs its --startup command.
HOME=$demo/home openbox --sm-disable --startup "touch $demo/wm-ready" >/dev/null 2>&1 &
openbox=$!
for _ in $(seq 100); do [[ -e $demo/wm-ready ]] && break; sleep 0.1; done
[[ -e $demo/wm-ready ]] || { echo "openbox did not start." >&2; exit 1; }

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

# Grabs window $1 with the frame openbox drew around it into $2.
grab() {
    sleep 0.5 # let the first paint reach the screen
    local l r t b x y w h
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$2"
    echo "$(basename "$2"): $(identify -format '%wx%h' "$2")"
}

# Waits for a visible window of Quorvel's other than those in $@ and prints it.
other_window() {
    local found
    for _ in $(seq 50); do
        found=$(xdotool search --onlyvisible --pid "$app" | grep -vxF "$(printf '%s\n' "$@")" | head -1 || true)
        [[ -n $found ]] && { echo "$found"; return; }
        sleep 0.1
    done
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
    about=$(other_window "$main")
    [[ -n $about ]] || { echo "The about window did not open." >&2; exit 1; }
    grab "$about" "$out/about$suffix.png"

    # Esc closes it; with no map chosen, "Load Duke 3D Level" gives its message box.
    xdotool key Escape
    sleep 0.3
    xdotool key Tab Return
    box=$(other_window "$main" "$about")
    [[ -n $box ]] || { echo "The message box did not open." >&2; exit 1; }
    grab "$box" "$out/message$suffix.png"
    stop

    # The configuration window opens by itself where there is no quorvel.ini; started in the
    # game folder, its file list shows duke3d.exe.
    start_in "$demo/duke3d"
    grab "$win" "$out/configuration$suffix.png"
    stop
done
echo "Written to $out"
