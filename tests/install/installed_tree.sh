#!/usr/bin/env bash
# The installed project, run as a user who never saw our trees.
#
#   installed_tree.sh install BUILD_DIR SANITIZE   cmake --install into a temporary prefix,
#                                                  the prefix moved elsewhere, then used
#   installed_tree.sh package BUILD_DIR SANITIZE   cpack -G DEB, the package's dependencies,
#                                                  its contents unpacked and used
#
# The build and source trees are hidden (an empty folder mounted over them in a
# mount namespace of this test) while the installed programs run and a tiny
# consumer builds with find_package(moxfremd) and with pkg-config. Where no
# namespace can be made, the programs still run from a moved prefix with a
# clean environment.
set -euo pipefail
MODE="$1"; BUILD="$(cd "$2" && pwd)"; SANITIZE="$3"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d /tmp/moxfremd-installed-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$MODE" in
  install)
    cmake --install "$BUILD" --prefix "$WORK/staged" >/dev/null
    mv "$WORK/staged" "$WORK/moved"            # nothing may remember where it was installed
    PREFIX="$WORK/moved"
    ;;
  package)
    (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >/dev/null) ||
      fail "cpack -G DEB"
    DEB="$(ls "$WORK"/pkg/moxfremd_*.deb)"
    INFO="$(dpkg-deb --info "$DEB")"
    echo "$INFO"
    DEPENDS="$(grep '^ Depends:' <<<"$INFO")" || fail "the package declares no dependencies"
    for lib in libc6 libstdc++6 libsqlite3 libxml2 libxslt1.1; do
      grep -q "$lib" <<<"$DEPENDS" || fail "Depends lacks $lib: $DEPENDS"
    done
    dpkg -x "$DEB" "$WORK/unpacked"
    PREFIX="$WORK/unpacked/usr"
    [ -s "$PREFIX/share/doc/moxfremd/copyright" ] || fail "no /usr/share/doc/moxfremd/copyright"
    LIB="$(find "$PREFIX/lib" -name 'libmoxfremd.so.*' -type f | head -1)"
    [ -n "$LIB" ] || fail "no libmoxfremd.so in the package"
    if readelf -S "$LIB" | grep -q '\.debug_info'; then fail "the packaged library keeps its debug symbols"; fi
    ls "$WORK"/pkg/moxfremd-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no moxfremd-dbgsym package beside the package"
    ;;
  *) fail "unknown mode $MODE" ;;
esac
[ -x "$PREFIX/bin/moxfremd" ] || fail "no bin/moxfremd under the prefix"
if readelf -d "$PREFIX/bin/moxfremd" | grep -E 'R(UN)?PATH' | grep -qE "$BUILD|$SRC"; then
  fail "the installed CLI searches the build tree"
fi

# The consumer: every public header, one exported function of each kind.
mkdir -p "$WORK/consumer"
cat >"$WORK/consumer/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
find_package(moxfremd 0.1 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE moxfremd::moxfremd)
CM
{
  for h in "$PREFIX"/include/moxfremd/*.h; do echo "#include \"moxfremd/$(basename "$h")\""; done
  cat <<'CPP'
#include <cstdio>
#include <string>
int main() {
  std::string path = "unchanged";
  const bool found = GetFremdProgPath(99, path);  // outside the table
  const char digit = CLabRechKZBV::Pruefziffer("289202-600-ZE-8040-30-");
  std::printf("%s %s %c\n", found ? "found" : "none", path.c_str(), digit);
  return 0;
}
CPP
} >"$WORK/consumer/main.cpp"

SANFLAGS=""
[ "$SANITIZE" = ON ] && SANFLAGS="-fsanitize=address,undefined"
cat >"$WORK/run-installed.sh" <<RUN
#!/usr/bin/env bash
set -euo pipefail
fail() { echo "FAIL: \$*" >&2; exit 1; }
cd "$WORK"
export PATH="$PREFIX/bin:/usr/local/bin:/usr/bin:/bin" HOME="$WORK/home"
unset MOXFREMD_BIN_DIR MOXFREMD_ROOT MOXFREMD_DATA_DIR MOXFREMD_PLUGIN_DIR
mkdir -p "\$HOME"
ROOT="$WORK/root"
moxfremd --root "\$ROOT" init --demo || fail "init --demo"
n=\$(ls "\$ROOT/drive_c/Mox/DataRO/Laborabrechnung/"*.xsd | wc -l)
[ "\$n" = 6 ] || fail "init installed \$n published lab invoice schemas, not 6"
[ -f "\$ROOT/plugins/libmoxegk.so" ] || fail "init did not install the telematics module"

NR=\$(moxfremd --root "\$ROOT" call MoxGetAuftragsnummer 1001 1 1 | sed -n 1p)
[ -n "\$NR" ] || fail "no order number"
mkdir -p lab
sed "s/289202-600-ZE-8040-30-3/\$NR/g" "$PREFIX/share/moxfremd/standards/laborabrechnung/samples/289202-600-ZE-8040-30-3.xml" >lab/in.xml
OUT=\$(moxfremd --root "\$ROOT" labinvoice import --vat no lab/in.xml) || fail "labinvoice import: \$OUT"
[ "\$OUT" = "accepted=lab/in.xml" ] || fail "labinvoice import said: \$OUT"

# The library's modules are found beside the plug-ins (init issued the test
# cards through one); nothing listens on port 1, so the backend loads and
# only the connection fails.
OUT=\$(moxfremd --root "\$ROOT" db copy --to postgresql://127.0.0.1:1/none 2>&1) && fail "db copy to a closed port"
case "\$OUT" in *"not installed"*|*"cannot be loaded"*) fail "the PostgreSQL backend was not loaded: \$OUT" ;; esac

PATNR=\$(moxfremd --root "\$ROOT" patients | sed -n 1p | cut -f1)
OUT=\$(moxfremd --root "\$ROOT" call Pat2VDDSmedia "\$PATNR" MOXSIM_ROENTGEN) || fail "call Pat2VDDSmedia"
[ "\$OUT" = true ] || fail "Pat2VDDSmedia answered \$OUT"
grep -q "$PREFIX/" "\$ROOT/drive_c/Programme/VddsSim/vddsmedia.exe" || fail "the simulator is not the installed one"
grep -q "\$PATNR" "\$ROOT/drive_c/Programme/VddsSim/vddsmedia.log" || fail "the simulator did not receive the patient"

cmake -S consumer -B consumer/build -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_FLAGS="$SANFLAGS" >/dev/null ||
  fail "find_package(moxfremd)"
cmake --build consumer/build >/dev/null || fail "building the consumer"
[ "\$(consumer/build/consumer)" = "none unchanged 3" ] || fail "consumer printed \$(consumer/build/consumer)"

FLAGS=\$(PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" pkg-config --cflags --libs moxfremd) || fail "pkg-config moxfremd"
c++ -std=c++20 $SANFLAGS consumer/main.cpp -o consumer/pc \$FLAGS -Wl,-rpath,"$PREFIX/lib" || fail "pkg-config build"
[ "\$(consumer/pc)" = "none unchanged 3" ] || fail "pkg-config consumer"
echo "installed tree works from $PREFIX"
RUN
chmod +x "$WORK/run-installed.sh"

# Hide the source tree (the build tree is inside it or named separately).
HIDE="mount -t tmpfs none '$SRC'"
case "$BUILD" in "$SRC"/*) ;; *) HIDE="$HIDE && mount -t tmpfs none '$BUILD'" ;; esac
if unshare -m true 2>/dev/null; then
  unshare -m bash -c "$HIDE && exec '$WORK/run-installed.sh'"
elif unshare -rm true 2>/dev/null; then
  unshare -rm bash -c "$HIDE && exec '$WORK/run-installed.sh'"
else
  echo "note: no mount namespace here; the trees stay visible" >&2
  "$WORK/run-installed.sh"
fi
