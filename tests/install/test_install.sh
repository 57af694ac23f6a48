#!/usr/bin/env bash
# `cmake --install` into a prefix of its own: the launcher, the application folder
# with every file the game reads (and no data file), the desktop entry, the icons
# at every size, the AppStream metainfo; then the installed game is started from
# the PATH in a real window and quit.
source "$(dirname "$0")/lib.sh"

APP_BUILD="$BUILD/app"
ID=org.tamsel.Pelgor

# A data file left in the build's application folder must not be installed.
if [ ! -e "$APP_BUILD/Pelgor.dat" ]; then
    printf 'left by a run\r\n' >"$APP_BUILD/Pelgor.dat"
    CLEANUPS+=("rm -f '$APP_BUILD/Pelgor.dat'")
fi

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
# Every file of the build's application folder, and nothing else.
(cd "$APP_BUILD" && find . -type f ! -name 'Pelgor.dat*' ! -name '.*' | sort) >"$WORK/built"
(cd "$APP" && find . -type f | sort) >"$WORK/installed"
diff "$WORK/built" "$WORK/installed" >&2 || fail "the installed application folder differs from build/app"
for name in $(cat "$WORK/installed"); do
    [ "$name" = ./pelgor ] && continue
    cmp -s "$APP_BUILD/$name" "$APP/$name" || fail "$name differs from the built one"
done

# --- Desktop entry -----------------------------------------------------------
DESKTOP="$PREFIX/share/applications/$ID.desktop"
[ -f "$DESKTOP" ] || fail "no $ID.desktop"
desktop-file-validate "$DESKTOP" || fail "$ID.desktop does not validate"
grep -qx 'Exec=pelgor' "$DESKTOP" || fail "the desktop entry does not run pelgor"
grep -qx "Icon=$ID" "$DESKTOP" || fail "the desktop entry does not name the icon $ID"
grep -qx 'Name=Pelgor with Lumo!' "$DESKTOP" || fail "the desktop entry's name"
grep -qx 'Categories=Game;ArcadeGame;' "$DESKTOP" || fail "the desktop entry's categories"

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
for size in 16 32 48 64 128 256; do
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

# --- AppStream metainfo --------------------------------------------------------
META="$PREFIX/share/metainfo/$ID.metainfo.xml"
[ -f "$META" ] || fail "no $ID.metainfo.xml"
appstreamcli validate --no-net "$META" || fail "the metainfo does not validate"
grep -q "<id>$ID</id>" "$META" || fail "the metainfo's id"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$META" ||
    fail "the metainfo does not launch $ID.desktop"
grep -q '<name>Pelgor with Lumo!</name>' "$META" || fail "the metainfo's name"
grep -q '<developer_name>Tamsel</developer_name>' "$META" || fail "the metainfo's developer"
grep -q '<content_rating type="oars-1.1"/>' "$META" || fail "the metainfo's content rating"
grep -Eq "<release version=\"$(project_version)\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"/>" "$META" ||
    fail "the metainfo has no release $(project_version)"
homepage=$(sed -n 's:.*<url type="homepage">\(.*\)</url>.*:\1:p' "$META")
screenshot=$(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$META")
case "$screenshot" in "$homepage"?*) ;; *) fail "the screenshot $screenshot is not under $homepage" ;; esac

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
# The installed folder is this user's, so the game keeps its file there.
[ -f "$APP/Pelgor.dat" ] || fail "no Pelgor.dat in the writable installed application folder"
[ ! -e "$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat" ] || fail "Pelgor.dat went to the user's folder"
echo "installed tree OK"
