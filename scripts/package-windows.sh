#!/bin/sh
# package-windows.sh BUILD VERSION: from the Windows build's portable
# folders (BUILD/dist, 64-bit; BUILD/dist32, 32-bit), makes
#   BUILD/vandrel-VERSION-setup.exe   the installer (NSIS)
#   BUILD/vandrel-VERSION-win64.zip   the 64-bit folder
#   BUILD/vandrel-VERSION-win32.zip   the 32-bit folder
# each folder with LEAME.txt (Spanish, CP1252 with CR LF, as Notepad reads
# it on any Windows) and the guide as a page, GUIA.html.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
out=$1
version=$2
stage="$out/package"
rm -rf "$stage"
mkdir -p "$stage"
python3 scripts/guide-html.py docs/GUIA.md "$stage/GUIA.html"

for bits in 64 32; do
  dist="$out/dist"
  [ "$bits" = 32 ] && dist="$out/dist32"
  name="vandrel-$version-win$bits"
  mkdir -p "$stage/$name"
  cp "$dist/vandrel.exe" "$dist/qorbix.dll" "$dist/registrar.exe" "$stage/GUIA.html" "$stage/$name/"
  sed -e "s/@VERSION@/$version/g" -e "s/@BITS@/$bits/g" -e 's/$/\r/' packaging/windows/LEAME.txt |
    iconv -f UTF-8 -t CP1252 >"$stage/$name/LEAME.txt"
  rm -f "$out/$name.zip"
  (cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
done

# The installer's own LEAME names both zips; the 64-bit one serves.
cp "$stage/vandrel-$version-win64/LEAME.txt" "$stage/LEAME.txt"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" \
  -DDIST64="$out/dist" -DDIST32="$out/dist32" -DSTAGE="$stage" \
  -DOUTFILE="$out/vandrel-$version-setup.exe" "$root/packaging/windows/vandrel.nsi"
