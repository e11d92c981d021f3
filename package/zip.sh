#!/usr/bin/env bash
# The Windows zip ulp-<version>-windows-x86_64.zip: one folder with ulp.exe,
# ulp-plot.exe, README.txt, both manual pages as plain text and the licences,
# the texts with CR LF line ends.
#   zip.sh SOURCE_DIR WINDOWS_BUILD_DIR OUT_DIR VERSION EPOCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
source_dir=$1 build=$2 out=$3 version=$4 epoch=$5
folder=ulp-$version-windows-x86_64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir=$work/$folder
mkdir -p "$dir/licenses"

# ulp.exe whole (its traceback reads its own debug information); ulp-plot.exe
# stripped, which writes a time into its header: the epoch's, not the clock's.
cp "$build/ulp.exe" "$dir/ulp.exe"
SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$dir/ulp-plot.exe" "$build/plot/ulp-plot.exe"

sed "s/@VERSION@/$version/; s/@FOLDER@/$folder/" "$here/windows/README.txt" > "$work/README.txt"
crlf "$work/README.txt" "$dir/README.txt"
for page in ulp ulp-plot; do
  manual_text "$source_dir/doc/$page.1" > "$work/$page.txt"
  crlf "$work/$page.txt" "$dir/$page.txt"
done

# The licences: the program's own, libbacktrace's, the GCC runtime's (with the
# GPL it refers to) and the mingw-w64 runtime's (the C runtime and the
# threads library), as Debian's package of it states them.
crlf "$source_dir/LICENSE" "$dir/licenses/ulp.txt"
crlf "$here/licenses/libbacktrace.txt" "$dir/licenses/libbacktrace.txt"
crlf "$here/licenses/gcc-runtime.txt" "$dir/licenses/gcc-runtime.txt"
crlf /usr/share/common-licenses/GPL-3 "$dir/licenses/GPL-3.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/licenses/mingw-w64-runtime.txt"

normalize_tree "$dir" "$epoch" ulp.exe ulp-plot.exe
# Members in name order, without extra fields (owners, Unix times); the DOS
# times that zip keeps are local times, so the zone is fixed.
(cd "$work" && find "$folder" -type f | LC_ALL=C sort |
  TZ=UTC zip -q -X -D -9 "$work/out.zip" -@)
mv "$work/out.zip" "$out/$folder.zip"
