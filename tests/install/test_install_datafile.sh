#!/usr/bin/env bash
# An installed copy keeps Pelgor.dat in the player's data folder
# (~/.local/share/Pelgor), reads it from there on the next start, and leaves the
# application folder alone, also when the folder's owner runs it; a portable copy
# of the build's application folder keeps the file beside the program.
source "$(dirname "$0")/lib.sh"

install_to_prefix
APP="$PREFIX/lib/pelgor"

# The player: as root, the unprivileged user nobody (the install is root's);
# otherwise this user, with the application folder made read-only.
if [ "$(id -u)" -eq 0 ]; then
    PLAYER=nobody
    as_player() { setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups "$@"; }
else
    PLAYER=
    as_player() { "$@"; }
    chmod a-w "$APP"
    CLEANUPS+=("chmod u+w '$APP'")
fi
make_home "$PLAYER" player-home
USER_FILE="$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat"

if as_player touch "$APP/probe" 2>/dev/null; then
    fail "the player can write to the installed application folder; the test would prove nothing"
fi

start_display

# First start: no file anywhere. Leaving writes it to the player's data folder.
start_game "$PLAYER" "$PREFIX/bin"
quit_game
[ ! -e "$APP/Pelgor.dat" ] || fail "Pelgor.dat was written into the application folder"
[ -f "$USER_FILE" ] || fail "no Pelgor.dat in the player's data folder: $(find "$PLAYER_HOME" -type f)"
grep -q '^"Brantic Lumo! Score/Config"' "$USER_FILE" || fail "the saved file is not a data file"
echo "first start saved to the player's folder"

# A table and options of the player's own, under the earlier edition's header:
# the next start must read them from there, and leaving writes them back under
# the current header.
values=('"Clockwise",#FALSE#' '"MSSize",2'
    '"HighScore(1):",12.5' '"Date","01-02-2026"' '"Time","03:04:05"'
    '"HighScore(2):",9999' '"Date","01-02-2026"' '"Time","03:04:05"'
    '"HighScore(3):",9999' '"Date","01-02-2026"' '"Time","03:04:05"'
    '"Character Number",8' '"Audio Switch",#FALSE#')
printf '%s\r\n' '"Brantic Score/Config"' "${values[@]}" >"$WORK/earlier.dat"
printf '%s\r\n' '"Brantic Lumo! Score/Config"' "${values[@]}" >"$WORK/expected.dat"
as_player cp "$WORK/earlier.dat" "$USER_FILE"

start_game "$PLAYER" "$PREFIX/bin"
quit_game
cmp "$WORK/expected.dat" "$USER_FILE" >&2 ||
    fail "the player's table and options did not survive the restart: $(tr -d '\r' <"$USER_FILE")"
[ ! -e "$APP/Pelgor.dat" ] || fail "Pelgor.dat was written into the application folder"
echo "the player's file survived a restart"

# The same installed copy run by the folder's owner (root, or this user with
# the folder writable again): an installed copy keeps the file in the owner's
# data folder too, and writes nothing into its own folder.
[ -n "$PLAYER" ] || chmod u+w "$APP"
make_home "" owner-home
start_game "" "$PREFIX/bin"
quit_game
[ -f "$PLAYER_HOME/.local/share/Pelgor/Pelgor.dat" ] || fail "no Pelgor.dat in the owner's data folder"
[ ! -e "$APP/Pelgor.dat" ] || fail "the owner's run wrote Pelgor.dat into the installed folder"
cmp -s "$WORK/expected.dat" "$USER_FILE" || fail "the owner's run changed the player's file"
echo "the owner's run of an installed copy used the owner's data folder"

# A portable copy, the build's application folder copied elsewhere, keeps the
# file beside the program.
cp -R "$BUILD/app" "$WORK/portable"
rm -f "$WORK/portable/Pelgor.dat"
make_home "" portable-home
start_game "" "$WORK/portable"
quit_game
[ -f "$WORK/portable/Pelgor.dat" ] || fail "no Pelgor.dat beside the portable copy"
[ ! -e "$PLAYER_HOME/.local/share/Pelgor" ] || fail "the portable copy used the user's data folder"
echo "a portable copy keeps the file beside the program"
