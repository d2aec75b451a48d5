#!/usr/bin/env bash
# Renders the binary resources from their sources in this folder:
#   logo.svg      -> ../resources/App/HtDocs/Logo.png (128 px) and favicon.ico (16/32/48 px)
#   Handbuch.html -> ../resources/App/HtDocs/Handbuch.pdf (headless Chromium, A4)
# The rendered files are committed, so building the program needs none of the tools
# installed here (Debian packages: chromium, librsvg2-bin, imagemagick). Run as root after
# editing a source; check.sh validates the HTML resources.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../resources/App/HtDocs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

need=()
command -v chromium >/dev/null || need+=(chromium)
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
[ -x /usr/bin/convert ] || need+=(imagemagick)
fc-list 2>/dev/null | grep -qi 'DejaVu Serif' || need+=(fonts-dejavu-core fonts-dejavu-extra)
if [ "${#need[@]}" -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${need[@]}"
fi
# Debian's ImageMagick by its full path: another "convert" may come first on PATH.
magick=/usr/bin/convert

# Logo and icon.
rsvg-convert -w 128 -h 128 "$here/logo.svg" -o "$out/Logo.png"
for s in 16 32 48; do
  rsvg-convert -w "$s" -h "$s" "$here/logo.svg" -o "$work/icon-$s.png"
done
"$magick" "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$out/favicon.ico"

# Manual. Chromium runs without sandbox (root), on a fresh profile, and cannot reach
# any network: every host name resolves to nothing and the page uses local files only.
cp "$here/Handbuch.html" "$here/logo.svg" "$work/"
timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --disable-default-apps --disable-extensions --host-resolver-rules="MAP * ~NOTFOUND" \
  --user-data-dir="$work/profile" --no-pdf-header-footer \
  --print-to-pdf="$out/Handbuch.pdf" "file://$work/Handbuch.html" 2>"$work/chromium.log" ||
  { cat "$work/chromium.log" >&2; exit 1; }
[ -s "$out/Handbuch.pdf" ] || { echo "no PDF written" >&2; exit 1; }
ls -l "$out/Logo.png" "$out/favicon.ico" "$out/Handbuch.pdf"
