#!/usr/bin/env bash
# Every #include of the program's own headers points down the layers, never up
# and never sideways into a part that may not be used; and no regular
# expression is brought into the game. The rule for each folder
# under src/ (itself is always allowed):
#
#   base      nothing
#   pictures  base
#   sound     base
#   records   base, sound
#   race      base, pictures, sound
#   windows   base, pictures, sound, records
#   app       everything (the composition root)
#
#   tests/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
declare -A allowed=(
    [base]=""
    [pictures]="base"
    [sound]="base"
    [records]="base sound"
    [race]="base pictures sound"
    [windows]="base pictures sound records"
    [app]="*"
)
status=0
for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [ -z "${allowed[$folder]+set}" ]; then
        echo "src/$folder: a folder with no rule; add one here and in ARCHITECTURE.md"
        status=1
        continue
    fi
    [ "${allowed[$folder]}" = "*" ] && continue
    while IFS=: read -r file line target; do
        used=${target%%/*}
        [ "$used" = "$folder" ] && continue
        [ -d "$root/src/$used" ] || continue # a header of a library or of the build
        case " ${allowed[$folder]} " in
        *" $used "*) ;;
        *)
            echo "${file#"$root"/}:$line: src/$folder may not include $target"
            status=1
            ;;
        esac
    done < <(grep -rnoE '^#include "[^"]+"' "$dir" | sed -E 's/#include "([^"]+)"/\1/')
done
[ $status -eq 0 ] && echo "every include points down the layers"

# No regular expression in the game: names, dates and times are checked
# character by character, and folders are listed without name filters, which
# Qt matches with one (ARCHITECTURE.md, the performance register).
if grep -rnE 'QRegularExpression|QRegExp|std::regex|<regex>|wildcardToRegularExpression|setNameFilters|nameFilters|entryList\(\s*(\{|QStringList)|entryInfoList\(\s*(\{|QStringList)|QDirIterator\([^)]*,\s*(\{|QStringList)' \
    "$root"/src; then
    echo "the lines above bring a regular expression into the game"
    status=1
else
    echo "no regular expression in the game"
fi
exit $status
