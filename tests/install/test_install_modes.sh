#!/usr/bin/env bash
# The modes of the installed files do not depend on those of the build's files
# or on the umask: with every file the install takes from the build made
# group-writable (as the build makes them from a source tree unpacked under a
# umask of 002, files 0664) and a umask of 002, `cmake --install` lays out
# programs and the launcher as 0755, every other file as 0644 and every folder
# as 0755.
source "$(dirname "$0")/lib.sh"

# The files the install takes from the build, made group-writable; their modes
# are put back afterwards.
SOURCES=("$BUILD/app" "$BUILD/dist" "$BUILD/tools/icons/hicolor")
find "${SOURCES[@]}" -type f -printf '%m %p\n' >"$WORK/modes"
CLEANUPS+=("while read -r mode path; do chmod \"\$mode\" \"\$path\"; done <'$WORK/modes'")
find "${SOURCES[@]}" -type f -exec chmod g+w {} +

umask 002
install_to_prefix

# Every file and folder with its mode, against the mode it must have.
programs=("bin/pelgor" "lib/pelgor/pelgor" "lib/pelgor/pelgor-music")
(cd "$PREFIX" && find . -mindepth 1 -printf '%y %m %P\n') | sort -k3 >"$WORK/installed"
[ -s "$WORK/installed" ] || fail "nothing was installed"
wrong=$(while read -r type mode path; do
    case "$type" in
    d) expected=755 ;;
    f) expected=644
        for program in "${programs[@]}"; do [ "$path" = "$program" ] && expected=755; done ;;
    *) echo "$path: neither a file nor a folder ($type)"; continue ;;
    esac
    [ "$mode" = "$expected" ] || echo "$path: $mode, expected $expected"
done <"$WORK/installed")
[ -z "$wrong" ] || fail "installed with the wrong mode:
$wrong"
for program in "${programs[@]}"; do
    grep -q " $program\$" "$WORK/installed" || fail "$program was not installed"
done
echo "installed modes OK: $(wc -l <"$WORK/installed") files and folders"
