#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` builds pelgor_<version>_<arch>.deb whose
# control file names the package, its section and every package the game needs at
# run time (each once), which holds the installed tree under /usr with the
# launcher in /usr/games, and which lintian passes without an error or a warning.
# Packing it again after the build's files were touched and made group-writable
# gives the same bytes.
#
# With PELGOR_TEST_DEB_INSTALL=1, and only as root, the package is then installed
# with apt-get (without recommended packages), the installed game is started from
# /usr/games under a private X display by root and by an unprivileged player, and
# the package (with anything installed along with it) is purged again, leaving
# nothing of the game in /usr, /etc or /var/lib.
source "$(dirname "$0")/lib.sh"

VERSION=$(project_version)
ARCH=$(dpkg --print-architecture)
NAME="pelgor_${VERSION}_${ARCH}.deb"
DEB="$WORK/first/$NAME"

# Packs the build into folder $1 of the work folder.
pack() {
    mkdir -p "$WORK/$1"
    (cd "$BUILD" && cpack -G DEB -B "$WORK/$1" >"$WORK/$1/cpack.log" 2>&1) ||
        { cat "$WORK/$1/cpack.log" >&2; fail "cpack -G DEB failed"; }
    [ -f "$WORK/$1/$NAME" ] || fail "no $NAME: $(ls "$WORK/$1")"
}
pack first

# --- The same bytes again -----------------------------------------------------
# Every file the package takes from the build gets a new time and is made
# group-writable (as a build from a source tree unpacked under a umask of 002
# makes it); the package's times come from the last commit and its modes from
# the install, so neither must show. The files' modes are put back afterwards.
PACKED=("$BUILD/app" "$BUILD/dist" "$BUILD/tools/icons/hicolor")
find "${PACKED[@]}" -type f -printf '%m %p\n' >"$WORK/modes"
CLEANUPS+=("while read -r mode path; do chmod \"\$mode\" \"\$path\"; done <'$WORK/modes'")
find "${PACKED[@]}" -type f -exec touch {} + -exec chmod g+w {} +
pack second
cmp "$DEB" "$WORK/second/$NAME" >&2 || fail "a second package of the same build differs"
echo "packed twice, the same bytes: $(sha256sum <"$DEB" | cut -c1-16)"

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
field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sed '/^$/d' | sort >"$WORK/depends"
twice=$(uniq -d "$WORK/depends")
[ -z "$twice" ] || fail "Depends names these more than once: $twice ($(field Depends))"
# libsdl2-2.0-0 and libvorbisfile3: the game loads them when its audio output
# opens (named by hand, as no executable links them); libfluidsynth3 and
# libvorbisenc2: the music's renderer pelgor-music links them.
needed=(libqt6widgets6 libqt6help6 libqt6gui6 libqt6charts6 libqt6sql6-sqlite libsdl2-2.0-0
    libvorbisfile3 libfluidsynth3 libvorbisenc2 timgm6mb-soundfont fonts-ipafont-gothic fonts-liberation2)
# The X11 platform plugin comes from whichever package holds it here.
if owner=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null); then
    needed+=("${owner%%:*}")
fi
for package in "${needed[@]}"; do
    grep -qx "$package" "$WORK/depends" || fail "Depends lacks $package: $(field Depends)"
done

# --- The contents --------------------------------------------------------------------
dpkg-deb -c "$DEB" | awk '{ print $NF }' | sed 's:^\./:/:' >"$WORK/contents"
for path in /usr/games/pelgor /usr/lib/pelgor/pelgor /usr/lib/pelgor/installed-copy \
    /usr/lib/pelgor/Pelgor.hlp /usr/lib/pelgor/Pelgor.qch /usr/lib/pelgor/Pelgor.mid \
    /usr/lib/pelgor/tamsel.wav /usr/lib/pelgor/Pelgor1.wav /usr/lib/pelgor/Pelgor7.wav \
    /usr/lib/pelgor/modules/libpelgor_help.so /usr/lib/pelgor/modules/libpelgor_lastrace.so \
    /usr/share/applications/org.tamsel.pelgor.desktop \
    /usr/share/metainfo/org.tamsel.pelgor.metainfo.xml \
    /usr/share/mime/packages/org.tamsel.pelgor.xml \
    /usr/share/icons/hicolor/16x16/apps/org.tamsel.pelgor.png \
    /usr/share/icons/hicolor/22x22/apps/org.tamsel.pelgor.png \
    /usr/share/icons/hicolor/24x24/apps/org.tamsel.pelgor.png \
    /usr/share/icons/hicolor/256x256/apps/org.tamsel.pelgor.png \
    /usr/share/icons/hicolor/scalable/apps/org.tamsel.pelgor.svg \
    /usr/share/man/man6/pelgor.6.gz /usr/share/doc/pelgor/copyright \
    /usr/share/doc/pelgor/changelog.gz; do
    grep -qx "$path" "$WORK/contents" || fail "the package lacks $path"
done
grep -q 'Pelgor\.dat' "$WORK/contents" && fail "the package holds a data file"
# The MIME and desktop databases are made by shared-mime-info's and
# desktop-file-utils' triggers, never shipped.
grep -E '^/usr/share/mime/.' "$WORK/contents" | grep -vx -e /usr/share/mime/packages/ \
    -e /usr/share/mime/packages/org.tamsel.pelgor.xml && fail "the package holds MIME database files"
grep -qx /usr/share/applications/mimeinfo.cache "$WORK/contents" && fail "the package holds a desktop database"
grep -qx /usr/bin/pelgor "$WORK/contents" && fail "the package has a launcher in /usr/bin besides /usr/games"

# The changelog's latest entry is this version.
dpkg-deb -x "$DEB" "$WORK/tree"
changelog_version=$(zcat "$WORK/tree/usr/share/doc/pelgor/changelog.gz" | dpkg-parsechangelog -l- -SVersion)
[ "$changelog_version" = "$VERSION" ] || fail "the changelog's latest entry is $changelog_version, not $VERSION"

# The manual page renders, without a warning from groff.
MAN="$WORK/tree/usr/share/man/man6/pelgor.6.gz"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$MAN" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page renders with warnings: $man_warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$MAN" 2>/dev/null | grep -q '^NAME' || fail "the manual page does not render"

# --- lintian -------------------------------------------------------------------------
lintian --pedantic --display-info --fail-on error,warning "$DEB" >"$WORK/lintian.txt" 2>&1 ||
    { cat "$WORK/lintian.txt" >&2; fail "lintian found errors or warnings"; }
echo "lintian --pedantic: $(grep -c '^[A-Z]: ' "$WORK/lintian.txt") tags, no error or warning"
grep '^[A-Z]: ' "$WORK/lintian.txt" | sed 's/^/  /' || true

echo "package OK: $NAME"
echo "Depends: $(field Depends)"

# --- Installing it ------------------------------------------------------------------
if [ "${PELGOR_TEST_DEB_INSTALL:-}" != 1 ] || [ "$(id -u)" -ne 0 ]; then
    echo "not installing it (that needs root and PELGOR_TEST_DEB_INSTALL=1)"
    exit 0
fi
if [ "$(dpkg-query -W -f='${Status}' pelgor 2>/dev/null)" != "" ] &&
    [ "$(dpkg-query -W -f='${Status}' pelgor 2>/dev/null)" != "unknown ok not-installed" ]; then
    fail "pelgor is installed already; remove it first, or leave PELGOR_TEST_DEB_INSTALL unset"
fi

installed_packages() {
    dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | awk '$NF == "installed" { print $1 }' | sort
}
# Anything of the game's in the system's folders.
leftovers() {
    find /usr /etc /var/lib \( -iname '*pelgor*' -o -name 'org.tamsel.*' \) -print 2>/dev/null | sort
}
installed_packages >"$WORK/before"
leftovers >"$WORK/leftovers-before"
purge_again() {
    apt-get purge -y -q pelgor >"$WORK/purge.log" 2>&1 || cat "$WORK/purge.log" >&2
    installed_packages >"$WORK/after"
    local added
    added=$(comm -13 "$WORK/before" "$WORK/after")
    if [ -n "$added" ]; then
        # shellcheck disable=SC2086 # one package a word
        apt-get purge -y -q $added >>"$WORK/purge.log" 2>&1 || cat "$WORK/purge.log" >&2
    fi
}
CLEANUPS+=(purge_again)

export DEBIAN_FRONTEND=noninteractive
(cd "$WORK/first" && apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "./$NAME") \
    >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get install failed"; }
[ -x /usr/games/pelgor ] || fail "the package did not install /usr/games/pelgor"
touch "$WORK/installed-stamp"

# Answers on the command line without a display.
version=$(env -i PATH=/usr/games:/usr/bin:/bin pelgor --version 2>&1) ||
    fail "pelgor --version failed without a display: $version"
[ "$version" = "Pelgor with Lumo! $VERSION" ] || fail "pelgor --version: $version"

start_display
# As an ordinary player, then as root: each keeps the file in its own data
# folder, and nothing is written into the installed folder.
for player in nobody root; do
    make_home "$player" "$player-home"
    start_game "$player" /usr/games
    [ "$(readlink "/proc/$GAME_PID/exe")" = /usr/lib/pelgor/pelgor ] ||
        fail "/usr/games/pelgor started $(readlink "/proc/$GAME_PID/exe")"
    quit_game
    [ -f "$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat" ] || fail "no Pelgor.dat in $player's data folder"
    [ "$(cd /usr/lib/pelgor && find . -newer "$WORK/installed-stamp" | head -1)" = "" ] ||
        fail "the game run by $player wrote into /usr/lib/pelgor: $(ls -la /usr/lib/pelgor)"
    [ ! -e /usr/lib/pelgor/Pelgor.dat ] || fail "the game run by $player wrote /usr/lib/pelgor/Pelgor.dat"
    echo "installed game run by $player OK"
done

purge_again
CLEANUPS=()
dpkg-query -W -f='${Status}' pelgor 2>/dev/null | grep -q 'installed\|config-files' &&
    fail "pelgor is still known to dpkg: $(dpkg-query -W -f='${Status}' pelgor)"
leftovers >"$WORK/leftovers-after"
left=$(comm -13 "$WORK/leftovers-before" "$WORK/leftovers-after")
[ -z "$left" ] || fail "purging the package left these behind: $left"
[ ! -e /usr/lib/pelgor ] && [ ! -e /usr/games/pelgor ] || fail "purging the package left /usr/lib/pelgor or /usr/games/pelgor"
cmp -s "$WORK/before" "$WORK/after" || fail "the installed packages differ from before: $(diff "$WORK/before" "$WORK/after")"
echo "package purged, nothing of it left"
