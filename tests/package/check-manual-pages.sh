#!/usr/bin/env bash
# Checks the manual pages: each renders without a warning, as lintian renders it, and the command
# line's page names every option and command that `ombrelune-cli --help` names, so that the page
# cannot fall behind the program.
#
#   check-manual-pages.sh OMBRELUNE-CLI CLI-PAGE [OTHER-PAGE...]
set -euo pipefail
cli=$1
cliPage=$2
shift 2

for page in "$cliPage" "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
             man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done

# Options are the words of the help that start with "-", outside its examples (the lines indented
# deeper than the descriptions); commands are the first words of the help's two-blank-indented
# lines, with their operands in capitals (INPUT..., [FIRST-LAST], -o OUTPUT), that are followed by
# a column of text or stand alone.
help=$("$cli" --help)
described=$(grep -vE '^ {20,}' <<<"$help")
mapfile -t options < <(grep -oE -- '(^|[][ ,|])--?[A-Za-z][A-Za-z0-9-]*' <<<"$described" | sed 's/^[][ ,|]//' | sort -u)
mapfile -t commands < <(sed -nE 's/^  ([a-z][a-z0-9-]*)( [A-Z]+(\.\.\.)?| \[[A-Z-]+\]| -[a-z] [A-Z]+)*(  +[^ ].*)?$/\1/p' <<<"$help" | sort -u)
if [ ${#options[@]} -eq 0 ] || [ ${#commands[@]} -eq 0 ]; then
  echo "found no options or commands in $cli --help"
  exit 1
fi
text=$(LC_ALL=C MANWIDTH=1000 man -l "$cliPage" 2>/dev/null | col -b)
missing=()
for word in "${options[@]}" "${commands[@]}"; do
  grep -qE -- "(^|[^A-Za-z0-9-])$word([^A-Za-z0-9-]|\$)" <<<"$text" || missing+=("$word")
done
[ ${#missing[@]} -eq 0 ] || { echo "$cliPage does not name: ${missing[*]}"; exit 1; }

# Every command and long option is shown in use: a line of the page, past its synopsis, that runs
# ombrelune-cli with it.
examples=$(sed -n '/^DESCRIPTION/,$p' <<<"$text" | grep -E '^[[:space:]]+(.*\| *)?ombrelune-cli ' || true)
for word in "${commands[@]}" $(printf '%s\n' "${options[@]}" | grep -- '^--'); do
  grep -qE -- "(^|[^A-Za-z0-9-])$word([^A-Za-z0-9-]|\$)" <<<"$examples" || missing+=("$word")
done
[ ${#missing[@]} -eq 0 ] || { echo "$cliPage has no example of: ${missing[*]}"; exit 1; }
echo "manual pages render without warnings; $(basename "$cliPage") names ${options[*]} ${commands[*]}"
