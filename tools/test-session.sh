#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display with openbox as the window
# manager, a private D-Bus session bus, a private system bus, the accessibility bus with
# accessibility on, and a private sound server with a null sink.
# With --wayland the desktop is a headless Wayland session instead: mutter with one virtual
# 1920x1080 monitor and XWayland, so the command sees WAYLAND_DISPLAY, DISPLAY (XWayland) and
# XDG_SESSION_TYPE=wayland, as in a GNOME session.
# Everything started here is stopped when the command ends; its exit status is returned.
set -uo pipefail

workdir=$(mktemp -d -t kivro-session.XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wayland=false
if [[ ${1:-} == --wayland ]]; then
    wayland=true
    shift
fi

start_x11() {
    # A private display: Xvfb picks a free number and writes it to the given descriptor.
    exec 3>"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -auth /dev/null >"$workdir/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [[ -s "$workdir/display" ]] && break; sleep 0.05; done
    exec 3>&-
    if [[ ! -s "$workdir/display" ]]; then
        echo "test-session: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1
    fi
    export DISPLAY=":$(head -n1 "$workdir/display")"
    unset WAYLAND_DISPLAY
    export XDG_SESSION_TYPE=x11
}
$wayland || start_x11

# A private session bus.
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || {
    echo "test-session: dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")

# A private system bus, so that nothing run here reaches the machine's system services (logind);
# tests start their own stand-ins on it or on buses of their own.
sysbus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || {
    echo "test-session: the private system bus did not start" >&2; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$sysbus")
pids+=("$(sed -n 2p <<<"$sysbus")")

wait_for_wm() {
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    return 1
}

# The Wayland session: mutter needs the session bus (it offers its idle monitor there) and a
# runtime folder of its own; its settings stay in memory and its home is private, so nothing
# here writes to the real home. It starts XWayland itself on a free display number and says
# which in its log.
start_wayland() {
    command -v mutter >/dev/null || { echo "test-session: mutter is not installed" >&2; exit 1; }
    export XDG_RUNTIME_DIR="$workdir/runtime"
    mkdir -m 0700 -p "$XDG_RUNTIME_DIR" "$workdir/home"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    local socket="kivro-wayland-$$"
    HOME="$workdir/home" XDG_CONFIG_HOME="$workdir/home/.config" XDG_CACHE_HOME="$workdir/home/.cache" \
        XDG_DATA_HOME="$workdir/home/.local/share" GSETTINGS_BACKEND=memory \
        mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display="$socket" \
        >"$workdir/mutter.log" 2>&1 &
    pids+=($!)
    local x=""
    for _ in $(seq 200); do
        x=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$workdir/mutter.log")
        [[ -n $x && -S "$XDG_RUNTIME_DIR/$socket" ]] && break
        sleep 0.05
    done
    if [[ -z $x || ! -S "$XDG_RUNTIME_DIR/$socket" ]]; then
        echo "test-session: mutter did not start" >&2; cat "$workdir/mutter.log" >&2; exit 1
    fi
    # The socket by its full path: tests give their programs a runtime folder of their own.
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$socket" DISPLAY="$x" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    local auth
    auth=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)
    [[ -n $auth ]] && export XAUTHORITY="$auth"
    wait_for_wm || { echo "test-session: XWayland did not start" >&2; cat "$workdir/mutter.log" >&2; exit 1; }
}
$wayland && start_wayland

if ! $wayland && command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
    pids+=($!)
    # Tests read EWMH properties; wait until the window manager has announced itself.
    wait_for_wm
fi

launcher=/usr/libexec/at-spi-bus-launcher
if [[ -x $launcher ]]; then
    # Its socket goes in a runtime folder of the rig's own: without one the launcher would use the
    # real home's ~/.cache/at-spi/bus_<display>, which another rig's launcher, ending after its
    # display was given to this rig, removes.
    mkdir -m 0700 -p "$workdir/runtime"
    XDG_RUNTIME_DIR="$workdir/runtime" $launcher --launch-immediately >"$workdir/atspi.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 || true
fi

# A private sound server whose only device is a null sink, its monitor the default source: what
# is played there is what a recorder hears. Clients find it through PULSE_SERVER. Started as root
# it only warns.
if command -v pulseaudio >/dev/null 2>&1; then
    mkdir -m 0700 -p "$workdir/pulse"
    export PULSE_RUNTIME_PATH="$workdir/pulse" PULSE_STATE_PATH="$workdir/pulse/state"
    export PULSE_COOKIE="$workdir/pulse/cookie"
    pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=false \
        --log-target=stderr \
        -L "module-native-protocol-unix socket=$workdir/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=kivro_null rate=16000 channels=1" >"$workdir/pulse.log" 2>&1 &
    pids+=($!)
    export PULSE_SERVER="unix:$workdir/pulse/native"
    for _ in $(seq 100); do [[ -S "$workdir/pulse/native" ]] && break; sleep 0.05; done
    if pactl set-default-sink kivro_null >/dev/null 2>&1 &&
        pactl set-default-source kivro_null.monitor >/dev/null 2>&1; then
        :
    else
        echo "test-session: the private sound server did not start" >&2; cat "$workdir/pulse.log" >&2
    fi
fi

"$@"
