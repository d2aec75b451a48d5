#!/bin/sh
# Starts Praxoria in the user's data folder, $XDG_DATA_HOME/praxoria (by default
# ~/.local/share/praxoria): the program keeps its calculations beside itself, so it is
# placed there first. A newer program replaces the one there by a rename, never by
# writing over a running executable. Arguments go to the program.
#
# The program placed is $PRAXORIA_PROGRAM, by default the installed one; scripts/run.sh
# names the one it built. Needs no root.
set -eu

program=${PRAXORIA_PROGRAM:-/usr/lib/praxoria/praxoria}
if [ ! -f "$program" ]; then
  echo "Praxoria: das Programm $program fehlt." >&2
  exit 1
fi
if [ -z "${HOME:-}" ] && [ -z "${XDG_DATA_HOME:-}" ]; then
  echo "Praxoria: weder HOME noch XDG_DATA_HOME ist gesetzt." >&2
  exit 1
fi
data=${XDG_DATA_HOME:-$HOME/.local/share}/praxoria
mkdir -p "$data"
placed=$data/praxoria
if [ ! -e "$placed" ] || [ "$program" -nt "$placed" ]; then
  part=$data/.praxoria.$$
  trap 'rm -f "$part"' EXIT
  cp "$program" "$part"
  chmod 755 "$part"
  mv -f "$part" "$placed"
  trap - EXIT
fi
cd "$data"
exec "$placed" "$@"
