#!/usr/bin/env bash
# Runs a command inside a private desktop: an Xvfb display with openbox as the window
# manager, a private D-Bus session bus, a private system bus, the accessibility bus with
# accessibility on, and a private sound server with a null sink.
# With --wayland the desktop is a headless Wayland session instead: mutter with one virtual
# 1920x1080 monitor and XWayland, so the command sees WAYLAND_DISPLAY, DISPLAY (XWayland) and
# XDG_SESSION_TYPE=wayland, as in a GNOME session.
# With --sway the desktop is a headless sway (wlroots) with XWayland instead, as on wlroots desktops:
# the same variables, XDG_CURRENT_DESKTOP=sway, and a compositor that offers the data-control
# protocol for the clipboard.
# With --gnome the desktop is GNOME Shell itself, run headless the same way: its top bar and its
# own handling of XWayland's windows, as users have them.
# With --kde the desktop is KDE's kwin_wayland on a virtual screen with XWayland, its shortcut service
# (org.kde.kglobalaccel) inside it, and KDE's desktop portal (xdg-desktop-portal with its KDE back end)
# started on demand by the session bus: XDG_CURRENT_DESKTOP=KDE.
# Everything started here is stopped when the command ends; its exit status is returned.
set -uo pipefail

workdir=$(mktemp -d -t kivro-session.XXXXXX)
# Each wait below ends as soon as what it waits for is there, checking every 0.05 s; on a loaded
# machine a server may take most of a minute to come up.
steps=1200
pids=()
xlock="" # the X display lock of a server that leaves it behind: "PID DISPLAY-NUMBER"
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    wait 2>/dev/null
    # What a server started on its own (GNOME Shell's input method daemon) outlives it, found by
    # the rig's folders in its environment.
    local env
    for env in $(grep -lzsF -- "$workdir" /proc/[0-9]*/environ); do
        env=${env#/proc/}
        [[ ${env%/environ} != "$$" ]] && kill "${env%/environ}" 2>/dev/null
    done
    rm -rf "$workdir"
    # Only while the lock still names the server: the number may be another's already.
    if [[ -n $xlock ]] && grep -qx " *${xlock% *}" "/tmp/.X${xlock#* }-lock" 2>/dev/null; then
        rm -f "/tmp/.X${xlock#* }-lock" "/tmp/.X11-unix/X${xlock#* }"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wayland=false
compositor=""
if [[ ${1:-} == --wayland || ${1:-} == --sway || ${1:-} == --gnome || ${1:-} == --kde ]]; then
    wayland=true
    compositor=${1#--}
    shift
fi

start_x11() {
    # A private display: Xvfb picks a free number and writes it to the given descriptor.
    exec 3>"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -auth /dev/null >"$workdir/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=($xvfb)
    for _ in $(seq $steps); do [[ -s "$workdir/display" ]] && break; sleep 0.05; done
    exec 3>&-
    if [[ ! -s "$workdir/display" ]]; then
        echo "test-session: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1
    fi
    export DISPLAY=":$(head -n1 "$workdir/display")"
    unset WAYLAND_DISPLAY
    export XDG_SESSION_TYPE=x11
}
$wayland || start_x11

# The private buses start on demand only what the rig names in a service folder of its own: the
# machine's folders would start whatever its desktop installed (its portal, keyring, shortcut
# daemon), so a test of "no portal" would find the real one, and a keyring one test woke would
# outlive it into the next. A test that wants such a service starts its own.
bus_config() { # <config file> <service folder>
    mkdir -p "$2"
    cat >"$1" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF
}

# A private session bus. The accessibility bus's launcher is the one service it may start itself.
launcher=/usr/libexec/at-spi-bus-launcher
bus_config "$workdir/session-bus.conf" "$workdir/session-services"
if [[ -x $launcher ]]; then
    printf '%s\n' '[D-BUS Service]' 'Name=org.a11y.Bus' "Exec=$launcher" >"$workdir/session-services/org.a11y.Bus.service"
fi
# KDE's desktop portal: the portal itself, its KDE back end and the permission store it keeps answers in.
if [[ $compositor == kde ]]; then
    for service in org.freedesktop.portal.Desktop:xdg-desktop-portal \
        org.freedesktop.impl.portal.desktop.kde:xdg-desktop-portal-kde \
        org.freedesktop.impl.portal.PermissionStore:xdg-permission-store; do
        [[ -x /usr/libexec/${service#*:} ]] || continue
        printf '%s\n' '[D-BUS Service]' "Name=${service%%:*}" "Exec=/usr/libexec/${service#*:}" \
            >"$workdir/session-services/${service%%:*}.service"
    done
fi
# What it starts gets this rig's display and runtime folder (see below) from the start: GNOME Shell
# has the accessibility launcher started while it starts, and a launcher given the display of the
# rig around this one would put its bus's address on that rig's screen, where that rig's tests
# would follow this session's windows.
# A Wayland rig's display is known only once its compositor is up: until then, none.
mkdir -m 0700 -p "$workdir/runtime"
own_display=()
$wayland || own_display=(DISPLAY="$DISPLAY")
bus=$(env -u WAYLAND_DISPLAY -u XAUTHORITY -u XDG_SESSION_TYPE -u XDG_CURRENT_DESKTOP -u DISPLAY \
    "${own_display[@]}" XDG_RUNTIME_DIR="$workdir/runtime" \
    dbus-daemon --config-file="$workdir/session-bus.conf" --fork --nopidfile --print-address=1 --print-pid=1) || {
    echo "test-session: dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")

# A private system bus, so that nothing run here reaches the machine's system services (logind);
# tests start their own stand-ins on it or on buses of their own. It starts nothing itself.
bus_config "$workdir/system-bus.conf" "$workdir/system-services"
sysbus=$(dbus-daemon --config-file="$workdir/system-bus.conf" --fork --nopidfile --print-address=1 --print-pid=1) || {
    echo "test-session: the private system bus did not start" >&2; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$sysbus")
pids+=("$(sed -n 2p <<<"$sysbus")")

wait_for_wm() {
    for _ in $(seq $steps); do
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
    local shell=mutter
    [[ $compositor == gnome ]] && shell=gnome-shell
    command -v $shell >/dev/null || { echo "test-session: $shell is not installed" >&2; exit 1; }
    export XDG_RUNTIME_DIR="$workdir/runtime"
    mkdir -m 0700 -p "$XDG_RUNTIME_DIR" "$workdir/home"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    local socket="kivro-wayland-$$" settings=memory
    if [[ $compositor == gnome ]]; then
        # The shell's settings from a file of the rig's: no animations to wait out, and no
        # notification banners over the top centre where the notch is.
        settings=keyfile
        mkdir -p "$workdir/home/.config/glib-2.0/settings"
        printf '%s\n' '[org/gnome/desktop/interface]' 'enable-animations=false' 'enable-hot-corners=false' \
            '[org/gnome/desktop/notifications]' 'show-banners=false' \
            >"$workdir/home/.config/glib-2.0/settings/keyfile"
    fi
    HOME="$workdir/home" XDG_CONFIG_HOME="$workdir/home/.config" XDG_CACHE_HOME="$workdir/home/.cache" \
        XDG_DATA_HOME="$workdir/home/.local/share" GSETTINGS_BACKEND=$settings \
        $shell --headless --wayland --virtual-monitor 1920x1080 --wayland-display="$socket" \
        >"$workdir/mutter.log" 2>&1 &
    pids+=($!)
    local x=""
    for _ in $(seq $steps); do
        x=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$workdir/mutter.log")
        [[ -n $x && -S "$XDG_RUNTIME_DIR/$socket" ]] && break
        sleep 0.05
    done
    if [[ -z $x || ! -S "$XDG_RUNTIME_DIR/$socket" ]]; then
        echo "test-session: $shell did not start" >&2; cat "$workdir/mutter.log" >&2; exit 1
    fi
    # The socket by its full path: tests give their programs a runtime folder of their own.
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$socket" DISPLAY="$x" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    local auth
    auth=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)
    [[ -n $auth ]] && export XAUTHORITY="$auth"
    wait_for_wm || { echo "test-session: XWayland did not start" >&2; cat "$workdir/mutter.log" >&2; exit 1; }
    # GNOME Shell opens on its overview, which hides every X11 window; once its start is over it
    # leaves it when asked, as for a user pressing Escape. (Its hot corner is off above: the seat's
    # moves start from the screen's top left corner, which would bring the overview back.)
    if [[ $compositor == gnome ]]; then
        overview() { gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m "org.freedesktop.DBus.Properties.$1" org.gnome.Shell OverviewActive "${@:2}"; }
        for _ in $(seq $steps); do grep -q 'GNOME Shell started' "$workdir/mutter.log" && break; sleep 0.05; done
        overview Set '<false>' >/dev/null 2>&1
        for _ in $(seq $steps); do
            overview Get 2>/dev/null | grep -q false && break
            sleep 0.05
        done
    fi
}
# The wlroots session: sway refuses to run as root, so as root it runs as nobody, with a runtime
# folder of that user's for its sockets (the session's own stays root's, as programs expect); the
# tests, as root, still reach its sockets. It makes XWayland's socket at start (XWayland itself
# starts with the first X client) on the first free display number: its lock file names sway's
# process. The X socket folder is made here first, as the system makes it: wlroots would make a
# missing one as nobody's, where no one else could make a display.
start_sway() {
    command -v sway >/dev/null || { echo "test-session: sway is not installed" >&2; exit 1; }
    export XDG_RUNTIME_DIR="$workdir/runtime"
    local runtime="$workdir/sway-runtime"
    mkdir -m 0700 -p "$XDG_RUNTIME_DIR" "$runtime" "$workdir/sway-home"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    printf '%s\n' 'xwayland enable' 'output HEADLESS-1 resolution 1920x1080' >"$workdir/sway.config"
    local as=() owner
    owner=$(id -un)
    if [[ $(id -u) == 0 ]]; then
        owner=nobody
        if [[ ! -d /tmp/.X11-unix ]]; then mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; fi
        chown nobody "$runtime" "$workdir/sway-home"
        chmod 0755 "$workdir"
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    XDG_RUNTIME_DIR="$runtime" HOME="$workdir/sway-home" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman "${as[@]}" sway -c "$workdir/sway.config" >"$workdir/sway.log" 2>&1 &
    local sway=$!
    pids+=($sway)
    local socket="" x=""
    for _ in $(seq $steps); do
        socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1)
        # A lock is taken before its sockets, and dropped again when another server holds them: the
        # display is sway's once its socket is there, made by sway's user, and the lock still names it.
        x=$(grep -lx " *$sway" /tmp/.X*-lock 2>/dev/null | head -n1 | sed -n 's|^/tmp/\.X\([0-9]*\)-lock$|:\1|p')
        if [[ -n $x && -S /tmp/.X11-unix/X${x#:} && $(stat -c %U "/tmp/.X11-unix/X${x#:}") == "$owner" ]] &&
            grep -qx " *$sway" "/tmp/.X${x#:}-lock" 2>/dev/null; then
            [[ -n $socket ]] && break
        else
            x=""
        fi
        sleep 0.05
    done
    if [[ -z $socket || -z $x ]]; then
        echo "test-session: sway did not start" >&2; cat "$workdir/sway.log" >&2; exit 1
    fi
    # Sway leaves XWayland's lock and socket behind when it is stopped.
    xlock="$sway ${x#:}"
    export WAYLAND_DISPLAY="$runtime/$socket" DISPLAY="$x" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
    # The first X client starts XWayland; sway's window manager then announces itself.
    # XWayland lets in only its own user's clients: the first one, as sway's user, lets root in.
    if [[ ${#as[@]} -gt 0 ]]; then
        for _ in $(seq $steps); do
            DISPLAY="$x" "${as[@]}" xhost +si:localuser:root >/dev/null 2>&1 && break
            sleep 0.05
        done
    fi
    wait_for_wm || { echo "test-session: XWayland did not start" >&2; cat "$workdir/sway.log" >&2; exit 1; }
}
# The KDE session: kwin_wayland on a virtual screen, starting XWayland itself on the first free
# display number, whose lock names kwin's process. The binary carries a file capability, which a
# container refuses to exec; a copy without it runs. Its settings and home are the rig's.
start_kde() {
    command -v kwin_wayland >/dev/null || { echo "test-session: kwin_wayland is not installed" >&2; exit 1; }
    export XDG_RUNTIME_DIR="$workdir/runtime"
    mkdir -m 0700 -p "$XDG_RUNTIME_DIR" "$workdir/kde-home"
    if [[ ! -d /tmp/.X11-unix ]]; then mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; fi
    cp "$(command -v kwin_wayland)" "$workdir/kwin_wayland"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    local socket="kivro-kde-$$"
    HOME="$workdir/kde-home" XDG_CONFIG_HOME="$workdir/kde-home/.config" XDG_CACHE_HOME="$workdir/kde-home/.cache" \
        XDG_DATA_HOME="$workdir/kde-home/.local/share" XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true \
        "$workdir/kwin_wayland" --virtual --xwayland --no-lockscreen --width 1920 --height 1080 \
        --socket "$socket" >"$workdir/kwin.log" 2>&1 &
    local kwin=$!
    pids+=($kwin)
    local x=""
    for _ in $(seq $steps); do
        x=$(grep -lx " *$kwin" /tmp/.X*-lock 2>/dev/null | head -n1 | sed -n 's|^/tmp/\.X\([0-9]*\)-lock$|:\1|p')
        [[ -n $x && -S /tmp/.X11-unix/X${x#:} && -S "$XDG_RUNTIME_DIR/$socket" ]] && break
        x=""
        sleep 0.05
    done
    if [[ -z $x ]]; then
        echo "test-session: kwin_wayland did not start" >&2; cat "$workdir/kwin.log" >&2; exit 1
    fi
    xlock="$kwin ${x#:}"
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$socket" DISPLAY="$x" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
    wait_for_wm || { echo "test-session: XWayland did not start" >&2; cat "$workdir/kwin.log" >&2; exit 1; }
    for _ in $(seq $steps); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.kde.kglobalaccel 2>/dev/null | grep -q 'boolean true' && break
        sleep 0.05
    done
}
if $wayland; then
    case $compositor in
    sway) start_sway ;;
    kde) start_kde ;;
    *) start_wayland ;;
    esac
fi

wm=""
if ! $wayland && command -v openbox >/dev/null 2>&1; then
    # The system's configuration without the root window's menus: a test's click that misses its
    # window would open one, and its next clicks and keys would pick from it (Restart, Exit). The
    # configuration and cache folders are the rig's, not the home's.
    mkdir -p "$workdir/openbox/config" "$workdir/openbox/cache"
    obconfig=()
    if [[ -r /etc/xdg/openbox/rc.xml ]]; then
        sed '/<context name="Root">/,/<\/context>/d' /etc/xdg/openbox/rc.xml >"$workdir/openbox/rc.xml"
        obconfig=(--config-file "$workdir/openbox/rc.xml")
    fi
    XDG_CONFIG_HOME="$workdir/openbox/config" XDG_CACHE_HOME="$workdir/openbox/cache" \
        openbox --sm-disable "${obconfig[@]}" >"$workdir/openbox.log" 2>&1 &
    wm=$!
    pids+=($wm)
    # Tests read EWMH properties; wait until the window manager has announced itself.
    wait_for_wm || {
        echo "test-session: openbox did not start on $DISPLAY" >&2; cat "$workdir/openbox.log" >&2
        kill -0 "$xvfb" 2>/dev/null || echo "test-session: Xvfb has ended" >&2
        cat "$workdir/xvfb.log" >&2
        exit 1
    }
fi

# What the session bus starts on demand gets this rig's display and a runtime folder of the rig's
# own, not those of the shell that made the bus (a Wayland rig's bus is made inside another rig). An
# accessibility launcher started so would otherwise write its bus address on that other rig's display,
# and put its socket in the real home's ~/.cache/at-spi/bus_<display>, where the launchers of every
# rig on that display number meet and remove each other's.
activation=(DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$workdir/runtime")
for name in WAYLAND_DISPLAY XAUTHORITY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP; do
    [[ -n ${!name:-} ]] && activation+=("$name=${!name}")
done
dbus-update-activation-environment "${activation[@]}" >/dev/null 2>&1 ||
    echo "test-session: the session bus keeps the environment it was started with" >&2

if [[ -x $launcher ]]; then
    # Its switch lives in GSettings: kept in memory, so turning it off and on takes effect at once,
    # with no settings service to start and nothing written under the real home.
    XDG_RUNTIME_DIR="$workdir/runtime" GSETTINGS_BACKEND=memory $launcher --launch-immediately \
        >"$workdir/atspi.log" 2>&1 &
    pids+=($!)
    # Asked of the bus itself: a call to the launcher's name before it has taken it would make the
    # bus start a second one.
    for _ in $(seq $steps); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
        sleep 0.05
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
    for _ in $(seq $steps); do [[ -S "$workdir/pulse/native" ]] && break; sleep 0.05; done
    if pactl set-default-sink kivro_null >/dev/null 2>&1 &&
        pactl set-default-source kivro_null.monitor >/dev/null 2>&1; then
        :
    else
        echo "test-session: the private sound server did not start" >&2; cat "$workdir/pulse.log" >&2
    fi
fi

"$@"
status=$?
# Tests that fail after the window manager went say little of why; the rig says it.
if [[ -n $wm ]] && ! kill -0 "$wm" 2>/dev/null; then
    echo "test-session: openbox ended while the command ran" >&2; cat "$workdir/openbox.log" >&2
fi
exit $status
