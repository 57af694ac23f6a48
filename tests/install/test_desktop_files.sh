#!/usr/bin/env bash
# The files that make the game part of the desktop, as the build made them: the
# desktop entry and the AppStream metainfo pass their validators without a
# remark, and the shared-mime-info package of the run files' type is taken by
# update-mime-database without one. The three name the same type; the desktop
# entry hands the file it opens to the game; the type's glob and magic are the
# name and first line the game gives a run file; the metainfo has notes for
# this version. No install, no display.
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_FOLDER SOURCE_FOLDER}" && pwd)
SOURCE=$(cd "${2:?usage: $0 BUILD_FOLDER SOURCE_FOLDER}" && pwd)
DIST="$BUILD/dist"
ID=org.tamsel.pelgor
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESKTOP="$DIST/$ID.desktop"
META="$DIST/$ID.metainfo.xml"
MIME="$DIST/$ID.xml"
for file in "$DESKTOP" "$META" "$MIME"; do
    [ -s "$file" ] || fail "the build made no $file"
done

# --- The validators --------------------------------------------------------------
desktop-file-validate "$DESKTOP" >"$WORK/desktop.txt" 2>&1 ||
    { cat "$WORK/desktop.txt" >&2; fail "the desktop entry does not validate"; }
[ ! -s "$WORK/desktop.txt" ] || { cat "$WORK/desktop.txt" >&2; fail "the desktop entry validates only with remarks"; }
appstreamcli validate --pedantic --no-net "$META" >"$WORK/appstream.txt" 2>&1 ||
    { cat "$WORK/appstream.txt" >&2; fail "the metainfo does not validate"; }
if grep -q '^[EWIP]:' "$WORK/appstream.txt"; then
    cat "$WORK/appstream.txt" >&2
    fail "the metainfo validates only with remarks"
fi
xmllint --noout "$MIME" || fail "the MIME package is not well-formed XML"
mkdir -p "$WORK/mime/packages"
cp "$MIME" "$WORK/mime/packages/$ID.xml"
# It says where it looks for databases, which is no remark on the package.
update-mime-database "$WORK/mime" >"$WORK/mime.txt" 2>&1 ||
    { cat "$WORK/mime.txt" >&2; fail "update-mime-database refused the MIME package"; }
if grep -v -e "is not in the search path" -e "XDG_DATA_HOME and XDG_DATA_DIRS" \
    -e "environment variables, so applications may not" -e "be able to find it until you set them" \
    -e "directories currently searched are" -e '^- ' -e '^$' "$WORK/mime.txt" | grep -q .; then
    cat "$WORK/mime.txt" >&2
    fail "update-mime-database has remarks on the MIME package"
fi

# --- One type, opened by the game ------------------------------------------------
TYPE=$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$MIME")
[ "$(xmllint --xpath 'count(//*[local-name()="mime-type"])' "$MIME")" = 1 ] ||
    fail "the MIME package has other than one type"
case "$TYPE" in application/?*) ;; *) fail "the run files' type is '$TYPE'" ;; esac
[ "$(sed -n 's/^MimeType=//p' "$DESKTOP")" = "$TYPE;" ] ||
    fail "the desktop entry opens '$(sed -n 's/^MimeType=//p' "$DESKTOP")', not $TYPE"
grep -qx 'Exec=pelgor %f' "$DESKTOP" || fail "the desktop entry does not hand pelgor the file: $(grep '^Exec=' "$DESKTOP")"
[ "$(xmllint --xpath 'string(/component/provides/mediatype)' "$META")" = "$TYPE" ] ||
    fail "the metainfo does not provide $TYPE"

# --- The name and first line the game gives a run file ---------------------------
SHARED="$SOURCE/src/records/sharedrun.h"
suffix=$(sed -n 's/.*SharedRunSuffix{"\([^"]*\)"}.*/\1/p' "$SHARED")
header=$(sed -n 's/.*SharedRunHeader{"\([^"]*\)"}.*/\1/p' "$SHARED")
[ -n "$suffix" ] && [ -n "$header" ] || fail "cannot find the run file's suffix and header in $SHARED"
[ "$(xmllint --xpath 'string(//*[local-name()="glob"]/@pattern)' "$MIME")" = "*$suffix" ] ||
    fail "the type's glob is not *$suffix"
[ "$(xmllint --xpath 'string(//*[local-name()="match"]/@value)' "$MIME")" = "$header " ] ||
    fail "the type's magic is not the run file's first line '$header <version>'"
[ "$(xmllint --xpath 'string(//*[local-name()="match"]/@offset)' "$MIME")" = 0 ] ||
    fail "the type's magic is not at the file's start"
grep -qx "50:$TYPE:\*$suffix" "$WORK/mime/globs2" || fail "the database has no glob *$suffix for $TYPE"

# --- Release notes for this version ------------------------------------------------
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
notes=$(xmllint --xpath "string(/component/releases/release[@version=\"$VERSION\"]/description)" "$META")
[ -n "$(tr -d ' \n' <<<"$notes")" ] || fail "the metainfo has no notes for the release $VERSION"
echo "desktop entry, metainfo and MIME package OK: $TYPE"
