#!/usr/bin/env bash
# Writes a libFuzzer dictionary of the command language to standard output:
# the command words of the engine's command catalogue (English and French),
# the words of the engine's option tables and keyword lists (every upper-case
# word literal of at most eight characters in the engine's sources), and the
# punctuation of the language.
#   make-dictionary.sh <source folder>
set -euo pipefail
src=$1
{
  # VK_COMMAND(number, id, "ENGLISH", "FRENCH", ...): user-menu slots are in
  # lower case and spare slots read "xxxxxxxx"; neither is typed.
  sed -n 's/^VK_COMMAND([^"]*"\([^"]*\)", *"\([^"]*\)".*/\1\n\2/p' \
    "$src/engine/core/command_catalogue.def" | grep -E '^[A-Z0-9][A-Z0-9_$#@%]*$'
  grep -rhoE '"[A-Z][A-Z0-9_$#@%]{1,7}"' --include='*.cpp' --include='*.hpp' "$src/engine" |
    tr -d '"'
} | sort -u | sed 's/.*/"&"/'
# Punctuation, result names and line forms the scanner treats apart.
for t in ' / ' '=' '(' ')' '|' "'" ':' ';' ',' '$ERR' '$VAL' '$T1' '*' '**' '&' '#' '\"' '\x0A' \
  ' SMPL 1 10\x0A' ' GENR ' ' MATRIX ' ' PRINT ' ' DO I=1,3\x0A' 'ENDDO\x0A' '1E30' '-99999' \
  '.5' '1.0E-300' 'NaN' 'Inf'; do
  printf '"%s"\n' "$t"
done
