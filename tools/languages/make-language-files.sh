#!/usr/bin/env bash
# Writes the shipped Language.ini files from the UTF-8 texts beside this script:
# <Folder>.ini becomes data/<language root>/<Folder>/Language.ini, stored as
# UTF-16 (little endian, byte-order mark, CRLF line ends), which the Windows
# profile functions read as Unicode on every code page.
#   make-language-files.sh [language root]    (default: Language)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/data/${1:-Language}"

for src in "$here"/*.ini; do
  folder=$(basename "$src" .ini)
  mkdir -p "$out/$folder"
  target="$out/$folder/Language.ini"
  tmp="$target.tmp"
  {
    printf '\xff\xfe'
    sed 's/\r$//; s/$/\r/' "$src" | iconv -f UTF-8 -t UTF-16LE
  } >"$tmp"
  mv "$tmp" "$target"
  echo "$target"
done
