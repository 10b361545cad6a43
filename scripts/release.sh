#!/usr/bin/env bash
# Builds every artifact of a release into dist/, from the commit checked
# out (the tree must be clean, as the source tarball is that commit):
#   quillon_<version>_amd64.deb                       Debian 12 package
#   Quillon-<version>-setup.exe                       Windows installer
#   Quillon-<version>-windows-x64.zip                 the Windows programs, unpacked
#   quillon-<version>-cp311-cp311-linux_x86_64.whl    Python module (Debian 12's Python)
#   quillon-<version>.tar.gz                          the source, as git holds it
#   SHA256SUMS                                        sha256sum -c SHA256SUMS
# The version is the file VERSION's. Builds of their own, optimised as the
# tested builds are (RelWithDebInfo) and stripped as they link, go to
# build-release/ (Linux) and build-release-windows/ (mingw-w64 cross build);
# no test is built. QUILLON_RELEASE_DIRTY=1 builds from a tree with
# changes (for trying this script; not for a release).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
fail() {
  echo "release: $*" >&2
  exit 1
}

version="$(cat VERSION)"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "VERSION holds '$version', not MAJOR.MINOR.PATCH"
if [ -n "$(git status --porcelain)" ] && [ "${QUILLON_RELEASE_DIRTY:-0}" != 1 ]; then
  git status --short >&2
  fail "the tree has changes that are not committed: commit them (the source tarball is the commit)"
fi
commit="$(git rev-parse --short HEAD)"
# Time stamps inside the artifacts (the wheel's zip entries) are the
# commit's, so that building again gives the same files.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export SOURCE_DATE_EPOCH
echo "== Quillon $version from $commit"

bash scripts/deps.sh
bash scripts/install-packages.sh python3-build python3-venv mingw-w64 g++-mingw-w64-x86-64-posix nsis

dist="$PWD/dist"
rm -rf "$dist"
mkdir -p "$dist"

echo "== Linux: the package and the wheel"
# The compiler's options of the tested builds (which the compiler cache
# shares), without debugging information in what is shipped.
# (The build type's own linker flags: the Windows toolchain's -static stays.)
stripped=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXE_LINKER_FLAGS_RELWITHDEBINFO=-s
          -DCMAKE_SHARED_LINKER_FLAGS_RELWITHDEBINFO=-s -DCMAKE_MODULE_LINKER_FLAGS_RELWITHDEBINFO=-s
          -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCHMARKS=OFF)
linux="$PWD/build-release"
cmake -S . -B "$linux" "${stripped[@]}" -DQUILLON_BUILD_PYTHON=ON >/dev/null
cmake --build "$linux" -j"$(nproc)"
cmake --build "$linux" --target quillon_wheel
rm -rf "$linux/deb"
cpack -G DEB -B "$linux/deb" --config "$linux/CPackConfig.cmake" >/dev/null
cp "$linux/deb/quillon_${version}_amd64.deb" "$dist/"
cp "$linux"/packaging/python/dist/quillon-"$version"-*.whl "$dist/"

echo "== Windows: the installer and the zip"
windows="$PWD/build-release-windows"
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake "${stripped[@]}" \
  -DQUILLON_BUILD_GUI=OFF >/dev/null
cmake --build "$windows" -j"$(nproc)" --target quillon_installer quillon_windows_zip
# The Windows programs need no library beside them: Windows' own only.
for program in "$windows/win/quillon.exe" "$windows/cli/quillonctl.exe"; do
  foreign="$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
             grep -viE '^(kernel32|user32|gdi32|comctl32|advapi32|shell32|ole32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' || true)"
  [ -z "$foreign" ] || fail "$(basename "$program") needs $(echo "$foreign" | paste -sd ' '), which Windows does not have"
done
cp "$windows/Quillon-$version-setup.exe" "$windows/Quillon-$version-windows-x64.zip" "$dist/"

echo "== the source"
git archive --format=tar.gz --prefix="quillon-$version/" -o "$dist/quillon-$version.tar.gz" HEAD

# Every artifact names the version; the programs in them say it too.
ctl_version="$("$linux/cli/quillonctl" --version)"
[ "$ctl_version" = "quillonctl (Quillon) $version" ] || fail "quillonctl --version says '$ctl_version'"
[ "$(dpkg-deb --field "$dist/quillon_${version}_amd64.deb" Version)" = "$version" ] ||
  fail "the package's version is not $version"
expected=("quillon_${version}_amd64.deb" "Quillon-$version-setup.exe" "Quillon-$version-windows-x64.zip"
          "quillon-$version.tar.gz")
for file in "${expected[@]}"; do
  [ -s "$dist/$file" ] || fail "$file was not made"
done
wheels=("$dist"/quillon-"$version"-cp3*-linux_x86_64.whl)
[ ${#wheels[@]} -eq 1 ] && [ -s "${wheels[0]}" ] || fail "no wheel quillon-$version-cp3*-linux_x86_64.whl"

(cd "$dist" && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "== dist/ ($((SECONDS - started)) s):"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{print $5, $NF}')
