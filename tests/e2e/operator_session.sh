#!/usr/bin/env bash
# An operator's session with the real desktop program on a real (virtual) X display: type a VIN that the sample
# identifies, read the description window, close it with Escape; type one that nothing identifies, acknowledge the
# message; search both again with F1 and close what opens with Return and Escape; empty a cell with Delete and
# type into it; end the program with SIGTERM as a desktop logout does; then read the journal and Karo.ini back.
set -euo pipefail
bin=$1
sample=$2

# shellcheck source=session_lib.sh
. "$(dirname "$0")/session_lib.sh"

make_db
"$bin/karolix-cli" --data "$db" import "$sample" >/dev/null

start_app

# Every window bears its own caption and nothing else.
title=$(xdotool getwindowname "$main")
[ "$title" = 'Karolix (Версия 1.07.03.05)' ] || fail "the main window's title is '$title'"

# The message box that shows next, acknowledged with Return; $1 says what failed if none shows.
acknowledge() {
    local box
    box=$(wait_other) || fail "$1"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    sleep 0.5
}

# The header picture opens the about box, whose caption is blank; Escape closes it.
xdotool mousemove --window "$main" 100 50 click 1
about=$(wait_other) || fail "the header picture did not open the about box"
title=$(xdotool getwindowname "$about")
[ -z "${title// /}" ] || fail "the about box's title is '$title'"
xdotool windowfocus --sync "$about"
xdotool key Escape
for _ in $(seq 50); do [ -z "$(others)" ] && break; sleep 0.1; done
[ -z "$(others)" ] || fail "Escape did not close the about box"
xdotool windowfocus --sync "$main"
sleep 0.3

# 1. A VIN of the sample: the description window opens by itself after the seventeenth character.
xdotool type --delay 40 "XTA21099043456789"
description=$(wait_window 'Описание автомобиля' 20) || fail "no description window after a VIN the sample identifies"
xdotool windowfocus --sync "$description"
xdotool key Escape
wait_gone 'Описание автомобиля' 10 || fail "Escape did not close the description window"

# 2. A VIN that no manufacturer has: a message box, acknowledged with Enter.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool type --delay 40 "ZZZ21099043456789"
sleep 2
box=$(others | head -n 1)
[ -n "$box" ] || fail "no message box after a VIN nothing identifies"
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 0.5

# 3. F1 searches the VIN in the cells once: the failure box, closed with Return, does not come back.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key F1
acknowledge "no message box after F1 on a VIN nothing identifies"
sleep 1
[ -z "$(others)" ] || fail "a window came back after the failure box was closed: F1 searched twice"

# 4. F1 on a VIN the sample identifies; Escape closes the description window for good.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool type --delay 40 "XTA"
xdotool key F1
description=$(wait_window 'Описание автомобиля' 20) || fail "no description window after F1 on a VIN the sample identifies"
title=$(xdotool getwindowname "$description")
[ "$title" = 'Описание автомобиля' ] || fail "the description window's title is '$title'"
xdotool windowfocus --sync "$description"
xdotool key Escape
wait_gone 'Описание автомобиля' 10 || fail "Escape did not close the description window"
sleep 1.5
[ -z "$(others)" ] || fail "a window came back after Escape closed the description window: F1 searched twice"

# 5. Delete empties the first cell and leaves the focus there: the W typed next lands in the first cell.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key Delete
xdotool key F1
acknowledge "no message box after F1 with the first cell emptied"
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool type --delay 40 "W"
xdotool key F1
acknowledge "no message box after F1 on a VIN with W in the first cell"

# 6. A desktop logout: SIGTERM ends the program in order.
stop_app

journal=$("$bin/karolix-cli" --data "$db" journal | cut -f 3-)
expected=$(printf '\tBEGIN\n\tZZZ21099043456789\n\tZZZ21099043456789\n\t_TA21099043456789\n\tWTA21099043456789\n\tEND')
[ "$journal" = "$expected" ] || fail "journal is
$journal
expected
$expected"
grep -q '^Lang=1' "$db/Karo.ini" || fail "Karo.ini was not written at the end: $(cat "$db/Karo.ini" 2>/dev/null)"
echo "operator session: 1 passed, 0 failed"
