#!/usr/bin/env bash
# Writes the shipped Language.ini files from the UTF-8 texts beside this script:
# <Folder>.ini becomes data/<language root>/<Folder>/Language.ini, stored as
# UTF-16 (little endian, byte-order mark, CRLF line ends), which the Windows
# profile functions read as Unicode on every code page. English is also the
# Language.ini of the root itself: the texts used while no language has been
# chosen yet.
#   make-language-files.sh [language root]    (default: Language)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/data/${1:-Language}"

# write <UTF-8 source> <target>
write() {
  mkdir -p "$(dirname "$2")"
  {
    printf '\xff\xfe'
    sed 's/\r$//; s/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE
  } >"$2.tmp"
  mv "$2.tmp" "$2"
  echo "$2"
}

for src in "$here"/*.ini; do
  write "$src" "$out/$(basename "$src" .ini)/Language.ini"
done
write "$here/English.ini" "$out/Language.ini"
