#!/usr/bin/env bash
# Builds the Debian packages into the build folder (default build/, or $PRAXORIA_BUILD_DIR):
#   praxoria_<version>_amd64.deb         the stripped program in /usr/lib/praxoria,
#                                        /usr/bin/praxoria (scripts/launch.sh), the menu
#                                        entry, the icon, the manual page, the docs
#   praxoria-dbgsym_<version>_amd64.deb  the program's debug information under
#                                        /usr/lib/debug/.build-id, where the trap reports'
#                                        stack symbolizer finds it whatever folder the
#                                        program was copied to
# and checks both with lintian (installed when missing), which must report no error.
# The program is stripped before the resources are packed onto its end: strip would cut
# off what follows the ELF sections.
#
# With --test it then installs both packages, checks them (scripts/package-test.sh) and
# removes them again; that needs root.
set -euo pipefail
# Directories 755 and files 644 whatever the caller's umask; executables get 755.
umask 022
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=$(realpath -m "${PRAXORIA_BUILD_DIR:-build}")
test_after=0
case "${1:-}" in
  "") ;;
  --test) test_after=1 ;;
  *) echo "Aufruf: scripts/package.sh [--test]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
need=()
for tool in lintian:lintian dpkg-shlibdeps:dpkg-dev objcopy:binutils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || need+=("${tool#*:}")
done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  # Another package manager may hold the lock: wait for it.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=300 update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${need[@]}" >/dev/null
fi

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja >/dev/null
fi
# The debug file is only as good as the build's debug information (an empty build type
# is RelWithDebInfo, CMakeLists.txt's default).
cache=$dir/CMakeCache.txt
if ! grep -qxE 'CMAKE_BUILD_TYPE:STRING=(RelWithDebInfo)?' "$cache" ||
   grep -qx 'PRAXORIA_SANITIZE:BOOL=ON' "$cache"; then
  echo "package.sh: $dir must be a RelWithDebInfo build without sanitizers" >&2
  exit 1
fi
cmake --build "$dir" --target praxoria_linked praxoria_pack
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
linked=$dir/praxoria_linked
build_id=$(readelf -n "$linked" | sed -n 's/^ *Build ID: *//p')
if [ -z "$version" ] || [ -z "$build_id" ]; then
  echo "package.sh: no version or no build id in $dir" >&2
  exit 1
fi

work=$dir/package
rm -rf "$work"
main=$work/praxoria
dbg=$work/praxoria-dbgsym
mkdir -p "$main/DEBIAN" "$dbg/DEBIAN"

# The program: debug information split off (compressed, as libbacktrace reads it),
# stripped, then packed.
debug_file=$dbg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
install -d "$(dirname "$debug_file")" "$main/usr/lib/praxoria" "$main/usr/bin"
objcopy --only-keep-debug --compress-debug-sections=zlib "$linked" "$debug_file"
chmod 644 "$debug_file"
strip --strip-all --remove-section=.comment -o "$work/stripped" "$linked"
"$dir/tools/praxoria_pack" "$work/stripped" app/resources "$main/usr/lib/praxoria/praxoria" \
  >/dev/null
chmod 755 "$main/usr/lib/praxoria/praxoria"
# The installed program's goal: 15 MB at most.
if (($(stat -c %s "$main/usr/lib/praxoria/praxoria") > 15 * 1024 * 1024)); then
  echo "package.sh: the stripped program is over 15 MB" >&2
  exit 1
fi
said=$("$main/usr/lib/praxoria/praxoria" --version)
if [ "$said" != "Praxoria $version" ]; then
  echo "package.sh: the program says \"$said\", the package would be $version" >&2
  exit 1
fi
install -m 755 scripts/launch.sh "$main/usr/bin/praxoria"

install -D -m 644 packaging/praxoria.desktop "$main/usr/share/applications/praxoria.desktop"
install -D -m 644 app/assets/logo.svg "$main/usr/share/icons/hicolor/scalable/apps/praxoria.svg"
install -d "$main/usr/share/man/man1"
gzip -9n <packaging/praxoria.1 >"$main/usr/share/man/man1/praxoria.1.gz"
# A native package: its Debian changelog is the changelog. The debug package holds
# nothing but debug files; its documentation folder is a link to the program's, as in
# Debian's own debug packages.
install -D -m 644 packaging/copyright "$main/usr/share/doc/praxoria/copyright"
gzip -9n <packaging/changelog >"$main/usr/share/doc/praxoria/changelog.gz"
install -d "$dbg/usr/share/doc"
ln -s praxoria "$dbg/usr/share/doc/praxoria-dbgsym"

# Depends: what the program's libraries come from, as dpkg-shlibdeps finds them; it
# wants a source package's control file to read.
mkdir -p "$work/src/debian"
printf 'Source: praxoria\n\nPackage: praxoria\nArchitecture: amd64\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$main/usr/lib/praxoria/praxoria" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
  echo "package.sh: dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

control() {  # template, package folder
  local size
  size=$(du -sk --exclude=DEBIAN "$2" | cut -f1)
  sed -e "s/@VERSION@/$version/g" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@BUILDID@/$build_id/" "$1" >"$2/DEBIAN/control"
  (cd "$2" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 644 "$2/DEBIAN/control" "$2/DEBIAN/md5sums"
}
control packaging/control "$main"
install -m 755 packaging/postinst "$main/DEBIAN/postinst"
control packaging/control-dbgsym "$dbg"

deb=$dir/praxoria_${version}_amd64.deb
deb_dbg=$dir/praxoria-dbgsym_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$main" "$deb" >/dev/null
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$deb_dbg" >/dev/null

echo "Lintian:"
lintian --fail-on error --display-info "$deb" "$deb_dbg" || {
  echo "package.sh: lintian reports errors" >&2
  exit 1
}

size() { stat -c %s "$1"; }
echo "stripped program $(size "$work/stripped") bytes, packed $(size "$main/usr/lib/praxoria/praxoria")" \
  "bytes (unstripped packed: $(size "$dir/praxoria" 2>/dev/null || echo '?') bytes)"
echo "$deb: $(size "$deb") bytes; $deb_dbg: $(size "$deb_dbg") bytes"

if ((test_after)); then
  bash scripts/package-test.sh "$deb" "$deb_dbg"
fi
