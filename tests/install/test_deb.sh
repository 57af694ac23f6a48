#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` builds pelgor_<version>_<arch>.deb whose
# control file names the package, its section and every package the game needs at
# run time, and which holds the installed tree under /usr.
#
# With PELGOR_TEST_DEB_INSTALL=1, and only as root, the package is then installed
# with apt-get, the installed game is started from /usr/bin under a private X
# display by an unprivileged player, and the package (with anything installed
# along with it) is removed again, leaving the machine as it was.
source "$(dirname "$0")/lib.sh"

VERSION=$(project_version)
ARCH=$(dpkg --print-architecture)
DEB="$WORK/pelgor_${VERSION}_${ARCH}.deb"

(cd "$BUILD" && cpack -G DEB -B "$WORK" >"$WORK/cpack.log" 2>&1) ||
    { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
[ -f "$DEB" ] || fail "no $(basename "$DEB"): $(ls "$WORK")"

# --- The control file ------------------------------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
dpkg-deb -I "$DEB" >"$WORK/info.txt" || fail "dpkg-deb cannot read the package"
[ "$(field Package)" = pelgor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), expected $VERSION"
[ "$(field Architecture)" = "$ARCH" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[ -n "$(sed -n 1p <<<"$description")" ] || fail "no description"
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "the description has no long text"

# The package names of Depends, without versions; alternatives each count.
field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sed '/^$/d' | sort -u >"$WORK/depends"
needed=(libqt6widgets6 libqt6help6 libqt6gui6 libqt6sql6-sqlite libsdl2-mixer-2.0-0
    libfluidsynth3 timgm6mb-soundfont fonts-ipafont-gothic fonts-liberation2)
# The X11 platform plugin comes from whichever package holds it here.
if owner=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null); then
    needed+=("${owner%%:*}")
fi
for package in "${needed[@]}"; do
    grep -qx "$package" "$WORK/depends" || fail "Depends lacks $package: $(field Depends)"
done

# --- The contents --------------------------------------------------------------------
dpkg-deb -c "$DEB" | awk '{ print $NF }' | sed 's:^\./:/:' >"$WORK/contents"
for path in /usr/bin/pelgor /usr/lib/pelgor/pelgor /usr/lib/pelgor/Pelgor.hlp \
    /usr/lib/pelgor/Pelgor.qch /usr/lib/pelgor/Pelgor.mid /usr/lib/pelgor/tamsel.wav \
    /usr/lib/pelgor/Pelgor1.wav /usr/lib/pelgor/Pelgor7.wav \
    /usr/share/applications/org.tamsel.Pelgor.desktop \
    /usr/share/metainfo/org.tamsel.Pelgor.metainfo.xml \
    /usr/share/icons/hicolor/16x16/apps/org.tamsel.Pelgor.png \
    /usr/share/icons/hicolor/256x256/apps/org.tamsel.Pelgor.png; do
    grep -qx "$path" "$WORK/contents" || fail "the package lacks $path"
done
grep -q 'Pelgor\.dat' "$WORK/contents" && fail "the package holds a data file"
echo "package OK: $(basename "$DEB")"
echo "Depends: $(field Depends)"

# --- Installing it ------------------------------------------------------------------
if [ "${PELGOR_TEST_DEB_INSTALL:-}" != 1 ] || [ "$(id -u)" -ne 0 ]; then
    echo "not installing it (that needs root and PELGOR_TEST_DEB_INSTALL=1)"
    exit 0
fi
if [ "$(dpkg-query -W -f='${Status}' pelgor 2>/dev/null)" = "install ok installed" ]; then
    fail "pelgor is installed already; remove it first, or leave PELGOR_TEST_DEB_INSTALL unset"
fi

installed_packages() {
    dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | awk '$NF == "installed" { print $1 }' | sort
}
installed_packages >"$WORK/before"
remove_again() {
    apt-get remove -y -q pelgor >"$WORK/remove.log" 2>&1 || cat "$WORK/remove.log" >&2
    installed_packages >"$WORK/after"
    local added
    added=$(comm -13 "$WORK/before" "$WORK/after")
    if [ -n "$added" ]; then
        # shellcheck disable=SC2086 # one package a word
        apt-get remove -y -q $added >>"$WORK/remove.log" 2>&1 || cat "$WORK/remove.log" >&2
    fi
}
CLEANUPS+=(remove_again)

export DEBIAN_FRONTEND=noninteractive
(cd "$WORK" && apt-get install -y -q --no-install-recommends "./$(basename "$DEB")") \
    >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get install failed"; }
[ -x /usr/bin/pelgor ] || fail "the package did not install /usr/bin/pelgor"

start_display
make_home nobody player-home
start_game nobody /usr/bin
[ "$(readlink "/proc/$GAME_PID/exe")" = /usr/lib/pelgor/pelgor ] ||
    fail "/usr/bin/pelgor started $(readlink "/proc/$GAME_PID/exe")"
quit_game
[ -f "$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat" ] || fail "no Pelgor.dat in the player's data folder"
[ ! -e /usr/lib/pelgor/Pelgor.dat ] || fail "the game wrote into /usr/lib/pelgor"
echo "installed package OK"

remove_again
CLEANUPS=()
[ ! -e /usr/bin/pelgor ] && [ ! -e /usr/lib/pelgor ] || fail "removing the package left files behind"
[ "$(dpkg-query -W -f='${Status}' pelgor 2>/dev/null)" = "install ok installed" ] &&
    fail "pelgor is still installed: $(dpkg-query -W -f='${Status}' pelgor)"
cmp -s "$WORK/before" "$WORK/after" || fail "the installed packages differ from before: $(diff "$WORK/before" "$WORK/after")"
echo "package removed again"
