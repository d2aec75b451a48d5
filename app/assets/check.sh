#!/usr/bin/env bash
# Validates the packed HTML resources as XHTML 1.1: every include fragment inside a
# page's form (where the default and calculator servlets insert it), every info text
# of App/Rsrc/Kosten.html inside its "(Info)" link, and the manual's source.
# Needs xmllint and the XHTML DTDs from Debian's catalog (libxml2-utils, w3c-sgml-lib);
# never touches the network.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
res="$here/../resources/App"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if ! command -v xmllint >/dev/null || [ ! -e /usr/share/xml/w3c-sgml-lib ]; then
  apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 \
    libxml2-utils w3c-sgml-lib >/dev/null
fi

head='<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="de"><head><title>t</title></head>
<body><form id="form" action="/app" method="post"><div id="form-div">'
tail='</div></form></body></html>'

fail=0
validate() {  # file, what
  if ! xmllint --noout --valid --nonet "$1" 2>"$tmp/err"; then
    echo "INVALID: $2"
    cat "$tmp/err"
    fail=1
  fi
}

for f in "$res"/HtInclude/*.html; do
  # The include writer replaces the session marker by a number.
  { echo "$head"; sed 's/<!--#session *-*-->/17/g' "$f"; echo "$tail"; } >"$tmp/page.xhtml"
  validate "$tmp/page.xhtml" "$f"
done

# Kosten.html: key TAB "text" per line; "#" lines are comments.
n=0
while IFS=$'\t' read -r key val; do
  case "$key" in '' | '#'*) continue ;; esac
  val="${val#\"}"
  val="${val%\"}"
  { echo "$head"; echo "<p><label>x</label><a href=\"#\">(Info)<span class=\"pop\">$val</span></a></p>"
    echo "$tail"; } >"$tmp/pop.xhtml"
  validate "$tmp/pop.xhtml" "Kosten.html key $key"
  n=$((n + 1))
done <"$res/Rsrc/Kosten.html"
echo "Kosten.html: $n info texts"

validate "$here/Handbuch.html" "Handbuch.html"

if [ "$fail" -ne 0 ]; then
  echo "check failed"
  exit 1
fi
echo "all resources valid"
