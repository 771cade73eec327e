# shellcheck shell=bash
# What the operator sessions share: the tools they need, a work folder that goes with the session, a database made
# by the command-line tool, the program on a private Xvfb display, waiting for windows, screenshots, and the end of
# the program. Sourced by each session script after it has read its arguments into bin (the folder of the built
# programs) and sample (the sample data).

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
    exit 1
}

# Until a visible window whose name matches $1 exists (or $2 seconds pass); prints its id.
wait_window() {
    local deadline=$((SECONDS + ${2:-20})) id
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

wait_gone() {
    local deadline=$((SECONDS + ${2:-20}))
    while [ $SECONDS -lt $deadline ]; do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}

# Starts a private Xvfb display (1024 x 768) and points DISPLAY at it; the program talks X11, not offscreen.
start_display() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$work/display")
    export QT_QPA_PLATFORM=xcb
}

# Visible windows other than the main window and those listed in own_windows (ids apart by spaces), one id a line.
own_windows=
others() {
    local skip=(-e "$main") id
    for id in $own_windows; do skip+=(-e "$id"); done
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -v -x "${skip[@]}" || true
}

# Until one of those others shows (or $1 seconds, 10 unless told, pass); prints its id.
wait_other() {
    local deadline=$((SECONDS + ${1:-10})) id
    while [ $SECONDS -lt $deadline ]; do
        id=$(others | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# The visible window that covers the whole screen, if any: the picture viewers.
viewer() {
    local w
    for w in $(xdotool search --onlyvisible --class 'karolix' 2>/dev/null); do
        xdotool getwindowgeometry "$w" | grep -q 'Geometry: 1024x768' && { echo "$w"; return 0; }
    done
    return 1
}
wait_viewer() {
    for _ in $(seq 50); do viewer >/dev/null && return 0; sleep 0.1; done
    return 1
}
wait_no_viewer() {
    for _ in $(seq 50); do viewer >/dev/null || return 0; sleep 0.1; done
    return 1
}

# The screen as $shots/$1.png, when the session was asked for screenshots by setting shots to a folder.
shots=
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" || true; }

# A new database in $work/db (sets db), made by the command-line tool without a reference set, with the sample's
# header picture.
make_db() {
    db=$work/db
    mkdir -p "$db"
    "$bin/karolix-cli" --data "$db" init --reference none >/dev/null
    cp "$sample/header.jpg" "$db/"
}

# The desktop program on $db on a private display, its output in app.log, until its main window shows and has the
# focus; sets app_pid and main.
start_app() {
    start_display
    "$bin/karolix" "$db" >"$work/app.log" 2>&1 &
    app_pid=$!
    main=$(wait_window '^Karolix \(' 60) || fail "the main window did not appear"
    xdotool windowfocus --sync "$main"
}

# SIGTERM, as a desktop logout sends it: the program has 10 seconds to end in order.
stop_app() {
    kill -TERM "$app_pid"
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on SIGTERM"
    wait "$app_pid" || true
    app_pid=
}
