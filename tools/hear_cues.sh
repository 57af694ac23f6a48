#!/usr/bin/env bash
# Prints what a speech recogniser hears in the starter's cues, so a change to
# tools/make_sounds.sh can be checked by ear and by machine alike.
#
#   tools/hear_cues.sh [sounds-folder]      (default: assets/sounds next to this folder)
#
# Uses Debian's pocketsphinx with its en-us model and default language model,
# on each cue brought down to 16 kHz mono. Only developers need it; the build
# and the tests do not.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=${1:-$here/../assets/sounds}

for tool in sox pocketsphinx_continuous; do
    command -v "$tool" >/dev/null || { echo "hear_cues: '$tool' is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for entry in "Pelgor1.wav READY" "Pelgor7.wav SET"; do
    read -r file word <<<"$entry"
    sox "$dir/$file" -r 16000 -c 1 -b 16 "$work/cue.wav"
    heard=$(pocketsphinx_continuous -infile "$work/cue.wav" -logfn /dev/null 2>/dev/null)
    printf '%-12s %-6s heard: "%s"\n' "$file" "$word" "$heard"
done
