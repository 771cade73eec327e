#!/usr/bin/env bash
# The pictures of an identified vehicle as the operator opens them: the description window's "Общий вид" button
# shows the general view over the whole screen, above the (modal) description window, and Escape or a click on
# it closes it; "Двигатель" shows the engine page, which a mouse press closes. The description window is back
# after each and still takes Escape.
set -euo pipefail
bin=$1
store_picture=$2
sample=$3

# shellcheck source=session_lib.sh
. "$(dirname "$0")/session_lib.sh"

# The sample, with a general view (section 0) and an engine page (section 9) for the Lada code "XTA".
make_db
mkdir -p "$work/reference"
sed 's/CЛегковые автомобили Lada"/CЛегковые автомобили Lada\\n01\\n91"/' "$sample/reference.json" \
    >"$work/reference/reference.json"
"$bin/karolix-cli" --data "$db" import "$work/reference" >/dev/null
"$store_picture" "$db" 0 1 "$sample/header.jpg"
printf '{\\rtf1\\ansi Engine {\\b number} page\\par}' >"$work/page.rtf"
"$store_picture" "$db" 9 1 "$work/page.rtf"

start_app
sleep 0.3
xdotool type --delay 40 "XTA21099043456789"
description=$(wait_window 'Описание автомобиля' 20) || fail "no description window after a VIN the sample identifies"
sleep 0.5

# Places within the description window (its client area, which has a fixed size).
general_view=(126 344)
engine=(362 416)

xdotool mousemove --window "$description" "${general_view[@]}" click 1
wait_viewer || fail "\"Общий вид\" did not open the picture viewer over the whole screen"
xdotool key Down space Return
sleep 0.5
viewer >/dev/null || fail "a key other than Escape closed the picture viewer"
xdotool key Escape
wait_no_viewer || fail "Escape did not close the picture viewer"

# The header picture is small: it shows centred, and a click anywhere on the screen is a click on it.
xdotool mousemove --window "$description" "${general_view[@]}" click 1
wait_viewer || fail "the picture viewer did not open a second time"
xdotool mousemove 20 20 click 1
wait_no_viewer || fail "a click did not close the picture viewer"

xdotool mousemove --window "$description" "${engine[@]}" click 1
wait_viewer || fail "\"Двигатель\" did not open the engine page over the whole screen"
xdotool key Down Escape
wait_no_viewer || fail "Escape did not close the engine page"
xdotool mousemove --window "$description" "${engine[@]}" click 1
wait_viewer || fail "the engine page did not open a second time"
xdotool mousemove 300 300 click 3
wait_no_viewer || fail "a right-button press did not close the engine page"

xdotool windowfocus --sync "$description"
xdotool key Escape
wait_gone 'Описание автомобиля' 10 || fail "Escape did not close the description window after the viewers"

stop_app
echo "picture session: 1 passed, 0 failed"
