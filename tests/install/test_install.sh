#!/usr/bin/env bash
# `cmake --install` into a prefix of its own: the launcher, the application folder
# with every file the game reads (and no data file) marked as installed, the
# desktop entry, the icons at every size and as a drawing, the AppStream metainfo,
# the run files' MIME type, the manual page, the copyright and changelog; the
# launcher answers --version and --help without a display; then the installed
# game is started from the PATH in a real window and quit, keeping its file in
# the user's data folder. With the prefix's MIME and desktop databases made, as
# a package's triggers make them, the desktop takes a received run for one of
# the game's, by its name or its first line, and opens it in the game.
source "$(dirname "$0")/lib.sh"

APP_BUILD="$BUILD/app"
ID=org.tamsel.pelgor

# A data file or a race record left in the build's application folder must not
# be installed.
for left in Pelgor.dat Pelgor.runs; do
    if [ ! -e "$APP_BUILD/$left" ]; then
        printf 'left by a run\r\n' >"$APP_BUILD/$left"
        CLEANUPS+=("rm -f '$APP_BUILD/$left'")
    fi
done

install_to_prefix
APP="$PREFIX/lib/pelgor"

# --- The launcher and the application folder ---------------------------------
[ -x "$PREFIX/bin/pelgor" ] || fail "no launcher bin/pelgor"
[ -f "$APP/pelgor" ] && [ -x "$APP/pelgor" ] || fail "no executable lib/pelgor/pelgor"
head -c 4 "$APP/pelgor" | grep -q "ELF" || fail "lib/pelgor/pelgor is not a program"
for name in pelgor Pelgor1.wav Pelgor2.wav Pelgor3.wav Pelgor4.wav Pelgor5.wav Pelgor6.wav \
    Pelgor7.wav tamsel.wav Pelgor.mid Pelgor.hlp Pelgor.qch; do
    [ -s "$APP/$name" ] || fail "lib/pelgor/$name is missing or empty"
done
[ ! -e "$APP/Pelgor.dat" ] || fail "a data file was installed"
[ ! -e "$APP/Pelgor.runs" ] || fail "a race record was installed"
# The modules of the help window and of the Last Race window, loaded from the
# application folder, each with every library it needs.
for module in help lastrace; do
    MODULE="$APP/modules/libpelgor_$module.so"
    [ -s "$MODULE" ] || fail "lib/pelgor/modules/libpelgor_$module.so is missing or empty"
    ! ldd "$MODULE" | grep 'not found' >&2 || fail "the $module module lacks libraries"
done
[ -s "$APP/installed-copy" ] || fail "the application folder is not marked as installed"
[ ! -e "$APP_BUILD/installed-copy" ] || fail "the build's application folder is marked as installed"
# Every file of the build's application folder, and nothing else but the mark.
(cd "$APP_BUILD" && find . -type f ! -name 'Pelgor.dat*' ! -name 'Pelgor.runs*' ! -name '.*' | sort) >"$WORK/built"
(cd "$APP" && find . -type f ! -name installed-copy | sort) >"$WORK/installed"
diff "$WORK/built" "$WORK/installed" >&2 || fail "the installed application folder differs from build/app"
for name in $(cat "$WORK/installed"); do
    [ "$name" = ./pelgor ] && continue
    cmp -s "$APP_BUILD/$name" "$APP/$name" || fail "$name differs from the built one"
done

# --- Desktop entry -----------------------------------------------------------
DESKTOP="$PREFIX/share/applications/$ID.desktop"
[ -f "$DESKTOP" ] || fail "no $ID.desktop"
desktop-file-validate "$DESKTOP" || fail "$ID.desktop does not validate"
grep -qx 'Exec=pelgor %f' "$DESKTOP" || fail "the desktop entry does not run pelgor with the file it opens"
grep -qx "Icon=$ID" "$DESKTOP" || fail "the desktop entry does not name the icon $ID"
grep -qx 'Name=Pelgor with Lumo!' "$DESKTOP" || fail "the desktop entry's name"
grep -qx 'Categories=Game;ArcadeGame;' "$DESKTOP" || fail "the desktop entry's categories"

# --- The run files' type ----------------------------------------------------------
RUN_TYPE=application/x-pelgor-run
[ -f "$PREFIX/share/mime/packages/$ID.xml" ] || fail "no share/mime/packages/$ID.xml"
# Only the package: the databases are the system's to make.
other=$(cd "$PREFIX/share/mime" && find . -mindepth 1 ! -path './packages' ! -path "./packages/$ID.xml")
[ -z "$other" ] || fail "the install put more under share/mime: $other"
update-mime-database "$PREFIX/share/mime" >"$WORK/mime.log" 2>&1 ||
    { cat "$WORK/mime.log" >&2; fail "update-mime-database failed on the installed package"; }
update-desktop-database "$PREFIX/share/applications" ||
    fail "update-desktop-database failed on the installed desktop entry"
# A desktop that finds the prefix before the system's folders, for a user with
# no settings of their own.
mkdir -p "$WORK/desktop-home"
desktop=(env -i PATH="$PREFIX/bin:/usr/bin:/bin" HOME="$WORK/desktop-home"
    XDG_DATA_HOME="$WORK/desktop-home/data" XDG_CONFIG_HOME="$WORK/desktop-home/config"
    XDG_DATA_DIRS="$PREFIX/share:/usr/share" LANG=C.UTF-8)
content_type() {
    "${desktop[@]}" gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
mkdir "$WORK/received"
times=$(awk 'BEGIN { for (k = 0; k < 100; k++) printf " %.1f", 0.5 + k * 0.2 }')
printf '%s\n' "Pelgor run 1" "name Lumo" "category 3 anticlockwise" \
    "run 2026-12-13 14:05:09 20.3$times" >"$WORK/received/Lumo's best.pelgor-run"
# name in the received folder | bytes from that run file (all, or the first line
# only) or other text | the type the desktop gives it
samples=(
    "Lumo's best.pelgor-run|run|$RUN_TYPE"
    "saved without its name|run|$RUN_TYPE"
    "only its first line|first line|$RUN_TYPE"
    "NAMED IN CAPITALS.PELGOR-RUN|run|$RUN_TYPE"
    "notes|Pelgor ran well today|text/plain"
    "Pelgor.runs|Pelgor runs 2|text/plain"
)
for entry in "${samples[@]}"; do
    IFS='|' read -r name bytes want <<<"$entry"
    sample="$WORK/received/$name"
    case "$bytes" in
    run) [ -f "$sample" ] || cp "$WORK/received/Lumo's best.pelgor-run" "$sample" ;;
    "first line") head -1 "$WORK/received/Lumo's best.pelgor-run" >"$sample" ;;
    *) printf '%s\n' "$bytes" >"$sample" ;;
    esac
    got=$(content_type "$sample")
    [ "$got" = "$want" ] || fail "the desktop takes '$name' for $got, not $want"
done
default=$("${desktop[@]}" gio mime "$RUN_TYPE" | sed -n 's/^Default application for .*: //p')
[ "$default" = "$ID.desktop" ] || fail "a run file opens in '$default', not the game: $("${desktop[@]}" gio mime "$RUN_TYPE")"

# --- Icons ---------------------------------------------------------------------
SOURCE_ICON=$(sed -n 's/^PELGOR_ICON_SOURCE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -f "$SOURCE_ICON" ] || fail "cannot find the program icon the build used"
[ "$(identify -format '%wx%h' "$SOURCE_ICON")" = 32x32 ] || fail "the program icon is not 32x32"
# The icon's pixels as "x,y: r,g,b,a" lines, for comparing pictures exactly.
pixels() {
    convert "$1" -alpha on -depth 8 txt:- | sed -n 's/^\([0-9]*,[0-9]*\): (\([^)]*\)).*/\1 \2/p'
}
# Nearest neighbour sampled at pixel centres: pixel x of n shows pixel
# floor((2x+1)*32/(2n)) of the icon.
pixels "$SOURCE_ICON" | sed 's/^\([0-9]*\),\([0-9]*\) /\1 \2 /' >"$WORK/source.txt"
expected_nearest() {
    awk -v n="$1" '
        { split($3, c, ","); src[$1 "," $2] = c[1] "," c[2] "," c[3] "," (c[4] == "" ? 255 : c[4]) }
        END {
            for (y = 0; y < n; y++) for (x = 0; x < n; x++) {
                sx = int((2 * x + 1) * 32 / (2 * n)); sy = int((2 * y + 1) * 32 / (2 * n))
                print x "," y " " src[sx "," sy]
            }
        }' "$WORK/source.txt" | sort
}
# The mean of each 2 x 2 block (an opaque icon: plain means of the channels).
expected_half() {
    awk '
        { split($3, c, ","); for (k = 1; k <= 4; k++) v[$1 "," $2 "," k] = (k == 4 && c[4] == "" ? 255 : c[k]) }
        END {
            for (y = 0; y < 16; y++) for (x = 0; x < 16; x++) {
                line = x "," y " "
                for (k = 1; k <= 4; k++) {
                    s = v[2*x "," 2*y "," k] + v[2*x+1 "," 2*y "," k] + v[2*x "," 2*y+1 "," k] + v[2*x+1 "," 2*y+1 "," k]
                    line = line int((s + 2) / 4) (k < 4 ? "," : "")
                }
                print line
            }
        }' "$WORK/source.txt" | sort
}
for size in 16 22 24 32 48 64 128 256; do
    icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] ||
        fail "the ${size}x${size} icon is $(identify -format '%m %wx%h' "$icon")"
    pixels "$icon" | sed 's/ \([0-9]*\),\([0-9]*\),\([0-9]*\)$/ \1,\2,\3,255/' | sort >"$WORK/got.txt"
    [ "$(wc -l <"$WORK/got.txt")" -eq $((size * size)) ] || fail "cannot read the ${size}x${size} icon's pixels"
    if [ "$size" = 16 ]; then
        expected_half >"$WORK/want.txt"
        if ! awk -F'[ ,]' 'NR == FNR { for (k = 3; k <= 6; k++) w[$1 "," $2 "," k] = $k; next }
                { for (k = 3; k <= 6; k++) { d = $k - w[$1 "," $2 "," k]; if (d > 1 || d < -1) exit 1 } }' \
            "$WORK/want.txt" "$WORK/got.txt"; then
            fail "the 16x16 icon is not the 2x2 mean of the icon"
        fi
    else
        expected_nearest "$size" >"$WORK/want.txt"
        cmp -s "$WORK/want.txt" "$WORK/got.txt" ||
            fail "the ${size}x${size} icon is not the icon scaled by nearest neighbour"
    fi
done

# The drawing: its squares, painted in order on a 32 x 32 grid, give the icon's
# pixels exactly.
SVG="$PREFIX/share/icons/hicolor/scalable/apps/$ID.svg"
[ -f "$SVG" ] || fail "no scalable icon"
xmllint --noout "$SVG" 2>&1 || fail "the scalable icon is not well-formed XML"
grep -q 'viewBox="0 0 32 32"' "$SVG" || fail "the scalable icon is not drawn on the icon's 32 x 32 grid"
awk '
    function hex(text,   i, v) {
        v = 0
        for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
        return v
    }
    /<rect / {
        match($0, /x="[0-9]+"/); x = substr($0, RSTART + 3, RLENGTH - 4) + 0
        match($0, / y="[0-9]+"/); y = substr($0, RSTART + 4, RLENGTH - 5) + 0
        match($0, /width="[0-9]+"/); w = substr($0, RSTART + 7, RLENGTH - 8) + 0
        match($0, /fill="#[0-9a-f]+"/); c = substr($0, RSTART + 7, 6)
        a = 255
        if (match($0, /fill-opacity="[0-9.]+"/)) a = int(substr($0, RSTART + 14, RLENGTH - 15) * 255 + 0.5)
        rgb = hex(substr(c, 1, 2)) "," hex(substr(c, 3, 2)) "," hex(substr(c, 5, 2))
        for (i = 0; i < w; i++) px[(x + i) "," y] = rgb "," a
    }
    END {
        for (y = 0; y < 32; y++) for (x = 0; x < 32; x++) {
            key = x "," y
            print key " " ((key in px) ? px[key] : "0,0,0,0")
        }
    }
' "$SVG" | sort >"$WORK/drawn.txt"
# Transparent pixels count the same whatever their colour.
awk '{ split($3, c, ","); a = (c[4] == "" ? 255 : c[4]); print $1 "," $2 " " (a == 0 ? "0,0,0,0" : c[1] "," c[2] "," c[3] "," a) }' \
    "$WORK/source.txt" | sort >"$WORK/want.txt"
cmp -s "$WORK/want.txt" "$WORK/drawn.txt" ||
    fail "the scalable icon does not draw the icon: $(diff "$WORK/want.txt" "$WORK/drawn.txt" | head -20)"

# --- AppStream metainfo --------------------------------------------------------
META="$PREFIX/share/metainfo/$ID.metainfo.xml"
[ -f "$META" ] || fail "no $ID.metainfo.xml"
appstreamcli validate --pedantic --no-net "$META" >"$WORK/appstream.txt" 2>&1 ||
    { cat "$WORK/appstream.txt" >&2; fail "the metainfo does not validate"; }
grep -q '^[EWIP]:' "$WORK/appstream.txt" && { cat "$WORK/appstream.txt" >&2; fail "the metainfo validates only with remarks"; }
grep -q "<id>$ID</id>" "$META" || fail "the metainfo's id"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$META" ||
    fail "the metainfo does not launch $ID.desktop"
grep -q '<name>Pelgor with Lumo!</name>' "$META" || fail "the metainfo's name"
grep -q '<developer_name>Tamsel</developer_name>' "$META" || fail "the metainfo's developer"
grep -q '<content_rating type="oars-1.1"/>' "$META" || fail "the metainfo's content rating"
grep -Eq "<release version=\"$(project_version)\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\">" "$META" ||
    fail "the metainfo has no release $(project_version)"
sed -n "/<release version=\"$(project_version)\"/,/<\/release>/p" "$META" | grep -q '<description>' ||
    fail "the release $(project_version) has no notes"
homepage=$(sed -n 's:.*<url type="homepage">\(.*\)</url>.*:\1:p' "$META")
for type in bugtracker help; do
    link=$(sed -n "s:.*<url type=\"$type\">\\(.*\\)</url>.*:\\1:p" "$META")
    case "$link" in https://?*) ;; *) fail "the metainfo has no $type link: '$link'" ;; esac
done
# Each screenshot is one kept in the repository, published under the homepage,
# with its size; the first is the default.
grep -q '<screenshot type="default">' "$META" || fail "the metainfo has no default screenshot"
while read -r image; do
    screenshot=$(sed 's:.*>\(.*\)</image>:\1:' <<<"$image")
    case "$screenshot" in "$homepage"?*) ;; *) fail "the screenshot $screenshot is not under $homepage" ;; esac
    committed="$(dirname "$0")/../../dist/${screenshot#"$homepage"}"
    [ -f "$committed" ] || fail "the screenshot $screenshot is not in the repository at $committed"
    [ "$(identify -format '%m width="%w" height="%h"' "$committed")" = \
        "PNG $(grep -o 'width="[0-9]*" height="[0-9]*"' <<<"$image")" ] ||
        fail "the metainfo's screenshot size is not that of $committed: $image"
done < <(grep -o '<image [^>]*>[^<]*</image>' "$META")

# --- Manual page, copyright, changelog ------------------------------------------
MAN="$PREFIX/share/man/man6/pelgor.6.gz"
[ -f "$MAN" ] || fail "no manual page share/man/man6/pelgor.6.gz"
gzip -t "$MAN" || fail "the manual page is not gzip-compressed"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$MAN" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page renders with warnings: $man_warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$MAN" 2>/dev/null >"$WORK/man.txt"
grep -q -- '--version' "$WORK/man.txt" || fail "the manual page does not render"
# It names the file argument, what a copy already running does, and the files.
for named in 'pelgor \[--\] \[file\]' 'already running' 'Pelgor\.dat' 'Pelgor\.runs' '\*\.pelgor-run'; do
    grep -q "$named" "$WORK/man.txt" || fail "the manual page does not name '$named'"
done
# man finds it beside the launcher on the PATH, as for an install in ~/.local.
[ "$(env -i PATH="$PREFIX/bin:/usr/bin:/bin" man -w 6 pelgor 2>&1)" = "$MAN" ] ||
    fail "man does not find the manual page from the PATH: $(env -i PATH="$PREFIX/bin:/usr/bin:/bin" man -w 6 pelgor 2>&1)"
DOC="$PREFIX/share/doc/pelgor"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$DOC/copyright" ||
    fail "no copyright file in Debian's format"
grep -q 'Permission is hereby granted' "$DOC/copyright" || fail "the copyright file lacks the licence"
[ "$(zcat "$DOC/changelog.gz" | dpkg-parsechangelog -l- -SVersion)" = "$(project_version)" ] ||
    fail "the changelog's latest entry is not $(project_version)"

# --- The command line, without a display ---------------------------------------
version=$(cd "$WORK" && env -i PATH="$PREFIX/bin:/usr/bin:/bin" pelgor --version 2>&1) ||
    fail "pelgor --version failed without a display: $version"
[ "$version" = "Pelgor with Lumo! $(project_version)" ] || fail "pelgor --version printed: $version"
usage=$(cd "$WORK" && env -i PATH="$PREFIX/bin:/usr/bin:/bin" pelgor --help 2>&1) ||
    fail "pelgor --help failed without a display: $usage"
[[ "$usage" == "Usage: pelgor"* ]] || fail "pelgor --help printed: $usage"
if env -i PATH="$PREFIX/bin:/usr/bin:/bin" pelgor --version >/dev/full 2>/dev/null; then
    fail "pelgor --version reported success though its output could not be written"
fi

# --- The installed game, started the way the desktop entry starts it ------------
start_display
make_home "" home
start_game "" "$PREFIX/bin"
[ "$(readlink "/proc/$GAME_PID/exe")" = "$APP/pelgor" ] ||
    fail "the launcher started $(readlink "/proc/$GAME_PID/exe")"
# Desktops match the window to its entry by the window's class.
wm_class=$(xprop -id "$WIN" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
[ "$wm_class" = "$(sed -n 's/^StartupWMClass=//p' "$DESKTOP")" ] ||
    fail "the window's class '$wm_class' is not the desktop entry's StartupWMClass"
quit_game
# An installed copy keeps its file in the user's data folder, though this user
# could write into its folder.
[ -f "$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat" ] || fail "no Pelgor.dat in the user's data folder"
[ ! -e "$APP/Pelgor.dat" ] || fail "Pelgor.dat went into the installed application folder"

# --- A received run opened as a file manager opens it ------------------------------
# The desktop starts the installed game with the file; the game reads it and,
# the run being of another pad than the player's x1 clockwise, asks before it
# races it as the ghost.
received="$WORK/received/Lumo's best.pelgor-run"
"${desktop[@]}" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$PLAYER_HOME/runtime" QT_QPA_PLATFORM=xcb \
    SDL_AUDIODRIVER=dummy gio open "$received" >"$WORK/game.log" 2>&1 || fail "gio open failed"
# The desktop started it, not this script: it is found by its program file.
GAME_PID=
for _ in $(seq 200); do
    GAME_PID=$(processes_from "$APP" | awk -v game="$APP/pelgor" '$2 == game { print $1; exit }')
    [ -n "$GAME_PID" ] && break
    sleep 0.05
done
[ -n "$GAME_PID" ] || fail "opening the run file started no installed game"
[ "$(tr '\0' '\n' <"/proc/$GAME_PID/cmdline" | tail -1)" = "$received" ] ||
    fail "the game was started as: $(tr '\0' ' ' <"/proc/$GAME_PID/cmdline")"
deadline=$((SECONDS + 60))
WIN=
while [ -z "$WIN" ]; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its main window appeared"
    [ $SECONDS -lt $deadline ] || fail "the main window did not appear"
    splash=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | sed -n 1p || true)
    [ -z "$splash" ] || xdotool click --window "$splash" 1 2>/dev/null || true
    WIN=$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | sed -n 1p || true)
    [ -n "$WIN" ] || sleep 0.1
done
question=
for _ in $(seq 200); do
    question=$(xdotool search --onlyvisible --name '^Ghost From File$' 2>/dev/null | sed -n 1p || true)
    [ -n "$question" ] && break
    sleep 0.05
done
[ -n "$question" ] || fail "the game did not ask about the run it was opened with"
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key alt+y
for _ in $(seq 200); do
    xwininfo -id "$question" 2>/dev/null | grep -q 'Map State: IsViewable' || break
    sleep 0.05
done
xwininfo -id "$question" 2>/dev/null | grep -q 'Map State: IsViewable' && fail "Yes did not close the question"
# Quit; the game is no child of this script's to wait for.
xdotool windowfocus --sync "$WIN" 2>/dev/null || true
xdotool key F9
wait_gone "$GAME_PID" 100 || fail "the game opened with the run file did not end after F9"
GAME_PID=
echo "installed tree OK"
