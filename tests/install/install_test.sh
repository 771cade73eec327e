#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR: installs into a temporary prefix and checks what a user would get.
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix
for f in bin/karolix bin/karolix-cli bin/karolix-cli-report; do
    [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/karolix/world/reference.json share/karolix/world/NOTICE share/karolix/world/pictures/Pic1-1.png share/karolix/sample/reference.json \
    share/karolix/sample/header.jpg share/applications/karolix.desktop \
    share/icons/hicolor/48x48/apps/karolix.png share/icons/hicolor/256x256/apps/karolix.png; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done
head -c 8 "$prefix/share/icons/hicolor/256x256/apps/karolix.png" | od -An -c | grep -q 'P   N   G' ||
    fail "the icon is no PNG"

# The installed tool must read the data installed beside it, not the source tree it was built from: the installed
# sample set is swapped for a one-maker set that the sources do not have.
cat >"$prefix/share/karolix/sample/reference.json" <<'JSON'
{"format": "karolix-reference", "version": 1,
 "manufacturers": [{"kod": 1, "firma": "Installed"}],
 "classes": [{"kod": 1, "class": 7}],
 "codes": [{"kod": 1, "class": 7, "main": "XTA", "memo": "NRussia"}]}
JSON
mkdir "$work/db"
out=$("$prefix/bin/karolix-cli" --data "$work/db" init --reference sample)
echo "$out" | grep -qx "Imported the sample reference set: 1 manufacturers, 1 classes and 1 codes" ||
    fail "init --reference sample said: $out"
cmp -s "$work/db/header.jpg" "$source/data/sample/header.jpg" || fail "init laid in no header picture"
"$prefix/bin/karolix-cli" --data "$work/db" identify XTA21099043456789 | head -n1 |
    grep -qx "XTA21099043456789: Installed" || fail "the installed sample set was not the one imported"
# A report is written by the tool installed beside karolix-cli.
"$prefix/bin/karolix-cli" --data "$work/db" report description --out "$work/r.pdf" XTA21099043456789 2>/dev/null ||
    fail "the installed karolix-cli wrote no report"
head -c 4 "$work/r.pdf" | grep -q '%PDF' || fail "the installed karolix-cli's report is no PDF"

# The installed desktop program started with no directory makes $XDG_DATA_HOME/karolix from the world set installed
# beside it (swapped here for a one-maker set, as above), and nothing in the current directory.
cat >"$prefix/share/karolix/world/reference.json" <<'JSON'
{"format": "karolix-reference", "version": 2,
 "manufacturers": [{"kod": 1, "firma": "Installed world"}],
 "classes": [{"kod": 1, "class": 7}],
 "codes": [{"kod": 1, "class": 7, "main": "XTA", "memo": "NRussia\n11"}],
 "pictures": [{"table": "Pic1", "number": 1, "file": "pictures/Pic1-1.png"}]}
JSON
mkdir "$work/cwd"
(cd "$work/cwd" && env -u KAROLIX_TABLE_PASSWORD QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/xdg" \
    XDG_CONFIG_HOME="$work/config" "$prefix/bin/karolix" >"$work/app.log" 2>&1) &
app=$!
i=0
while [ ! -f "$work/xdg/karolix/kar_out.DB" ] && [ $i -lt 600 ]; do
    sleep 0.2
    i=$((i + 1))
done
sleep 1
kill -TERM $app 2>/dev/null || true
# A signal that comes before the program listens for it ends it the default way; the directory is whole either way.
status=0
wait $app || status=$?
[ $status -eq 0 ] || [ $status -eq 143 ] || fail "the desktop program ended with $status: $(cat "$work/app.log")"
[ -z "$(ls -A "$work/cwd")" ] || fail "the first start wrote into the current directory"
"$prefix/bin/karolix-cli" --data "$work/xdg/karolix" identify XTA21099043456789 | head -n1 |
    grep -qx "XTA21099043456789: Installed world" || fail "the first start did not import the installed world set"
"$prefix/bin/karolix-cli" --data "$work/xdg/karolix" export "$work/out" >/dev/null
cmp -s "$work/out/pictures/Pic1-1.png" "$source/data/world/pictures/Pic1-1.png" ||
    fail "the first start did not lay in the world set's pictures"
