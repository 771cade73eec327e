#!/usr/bin/env bash
# The reference data as an operator enters them in the program itself: F5 opens "Ввод данных", where a new
# manufacturer, a class of positions 1-3 and a code with its record are typed in; "Маркировка" opens the marking
# editor with its number-entry buttons, where a JPEG goes into section 1 through the file dialog and an engine page
# is written in section 9, each added to the code's record as a picture line. A VIN of the new code then opens the
# description window, whose picture button opens the viewer, and the command line reads the same record back.
set -euo pipefail
bin=$1
sample=$2

# shellcheck source=session_lib.sh
. "$(dirname "$0")/session_lib.sh"

shots=${EDITOR_SESSION_SHOTS:-}
make_db
cp "$sample/header.jpg" "$work/vin-place.jpg"

start_app
sleep 0.3

# Clicks at a place within a window's client area and lets the program answer.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.4
}

# --- "Ввод данных" ---
xdotool key F5
input=$(wait_window '^Ввод данных$' 20) || fail "F5 did not open \"Ввод данных\""
xdotool windowfocus --sync "$input"
sleep 0.5
shot 01-input

# Insert on the manufacturers' navigator (fifth of its six buttons), then the name typed into the grid.
click_at "$input" 127 36
xdotool type --delay 40 "Testmaker"
xdotool key Return
sleep 0.4
shot 02-maker

# Positions 1, 2 and 3, then the save button.
click_at "$input" 185 75
click_at "$input" 205 75
click_at "$input" 225 75
click_at "$input" 257 155
shot 03-class

# Insert on the codes' navigator, the code typed into its grid, then its record into the memo beside it.
click_at "$input" 516 36
xdotool type --delay 40 "ZZZ"
xdotool key Return
sleep 0.4
click_at "$input" 494 150
for line in "NTestland" "FTest Motors" "MModel T"; do
    xdotool type --delay 40 "$line"
    xdotool key Return
done
sleep 0.4
shot 04-code

# "Маркировка" from the code-table editor.
click_at "$input" 235 324
marking=$(wait_window 'Ввод маркировочных обозначений' 20) || fail "\"Маркировка\" did not open the marking editor"
xdotool windowfocus --sync "$marking"
sleep 0.5
own_windows="$input $marking" # the file dialogs are what else shows
shot 05-marking

# The editor opens on its last sections; the wheel over its scroll bar takes it back to the top.
for _ in $(seq 40); do xdotool mousemove --window "$marking" 520 200 click 4; done
sleep 0.5
shot 06-top

# Section 1 (its top at 153): a new record numbered 7, its picture line (the number typed is the one it takes),
# then the JPEG through the file dialog, which saves the record.
click_at "$marking" 94 202
click_at "$marking" 153 202
xdotool type --delay 40 "7"
click_at "$marking" 189 202
shot 07-number
click_at "$marking" 214 202
dialog=$(wait_other 20) || fail "the import button of section 1 did not open a file dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$work/vin-place.jpg"
xdotool key Return
for _ in $(seq 50); do [ -z "$(others)" ] && break; sleep 0.2; done
[ -z "$(others)" ] || fail "the file dialog did not close on the typed path"
sleep 0.5
shot 08-section1

# Section 9 (its top at 1132), brought into view by nineteen 60-pixel steps of the wheel, which leave its top 8
# pixels above the window: a new engine page numbered 3, its picture line, then the page typed into the rich-text
# control.
xdotool windowfocus --sync "$marking"
for _ in $(seq 19); do xdotool mousemove --window "$marking" 520 200 click 5; sleep 0.1; done
sleep 1
shot 09-section9
click_at "$marking" 93 41
click_at "$marking" 29 65
xdotool type --delay 40 "3"
click_at "$marking" 65 65
click_at "$marking" 329 77
xdotool type --delay 40 "Engine page of the Model T"
sleep 0.3
shot 095-engine
xdotool key Escape
wait_gone 'Ввод маркировочных обозначений' 10 || fail "Escape did not close the marking editor"
shot 09-closed

# --- a VIN of the new code in the main window ---
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool mousemove --window "$main" 100 50
xdotool windowfocus --sync "$main"
xdotool type --delay 40 "ZZZ21099043456789"
description=$(wait_window 'Описание автомобиля' 20) || fail "no description window after a VIN of the code typed in"
sleep 0.5
shot 10-description

# "Расположение VIN" shows the imported picture, "Двигатель" the page typed in; Escape closes each.
xdotool mousemove --window "$description" 126 360 click 1
wait_viewer || fail "\"Расположение VIN\" did not open the picture imported into section 1"
shot 11-picture
xdotool key Escape
wait_no_viewer || fail "Escape did not close the picture viewer"
xdotool mousemove --window "$description" 362 414 click 1
wait_viewer || fail "\"Двигатель\" did not open the engine page written in section 9"
shot 12-engine
xdotool key Escape
wait_no_viewer || fail "Escape did not close the engine page"

xdotool windowfocus --sync "$description"
xdotool key Escape
wait_gone 'Описание автомобиля' 10 || fail "Escape did not close the description window"

stop_app

# What was typed in is what the command line identifies.
json=$("$bin/karolix-cli" --data "$db" identify --json ZZZ21099043456789) || fail "the typed code does not identify: $json"
for field in '"firma": "Testmaker"' '"Nation": "Testland"' '"Factory": "Test Motors"' '"Model": "Model T"' \
    '"P1": 7,' '"P9": 3}'; do
    grep -qF "$field" <<<"$json" || fail "identify lacks $field: $json"
done

# The class is positions 1-3 (mask 7) of the one manufacturer, and the code's record carries its three lines and,
# after them, the picture lines of sections 1 and 9.
"$bin/karolix-cli" --data "$db" export "$work/out" >/dev/null
grep -qF '{"kod": 1, "class": 7}' "$work/out/reference.json" ||
    fail "the class saved is not positions 1-3: $(grep -o '"classes".*' "$work/out/reference.json" | head -c 300)"
code=$(grep -o '{"kod": [0-9]*, "class": [0-9null]*, "main": "ZZZ", "memo": "[^"]*"}' "$work/out/reference.json") ||
    fail "the code ZZZ was not exported"
[ "$code" = '{"kod": 1, "class": 7, "main": "ZZZ", "memo": "NTestland\nFTest Motors\nMModel T\n17\n93"}' ] ||
    fail "the code is $code"
echo "editor session: 1 passed, 0 failed"
