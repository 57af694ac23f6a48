#!/usr/bin/env bash
# An installed copy whose application folder the player cannot write to keeps
# Pelgor.dat in the player's data folder (~/.local/share/Pelgor), reads it from
# there on the next start, and leaves the application folder alone; a copy whose
# folder the player can write to keeps the file in that folder.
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

# The same installed copy run by the folder's owner: the file stays beside the program.
[ -n "$PLAYER" ] || chmod u+w "$APP"
make_home "" owner-home
start_game "" "$PREFIX/bin"
quit_game
[ -f "$APP/Pelgor.dat" ] || fail "no Pelgor.dat in the writable application folder"
[ ! -e "$PLAYER_HOME/.local/share/Pelgor" ] || fail "the owner's run used its data folder"
cmp -s "$WORK/expected.dat" "$USER_FILE" || fail "the owner's run changed the player's file"
echo "a writable application folder keeps the file"
