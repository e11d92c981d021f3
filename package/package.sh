#!/usr/bin/env bash
# The packages a user installs, each with its SHA-256 checksum, from builds
# already made: the Debian package, the Windows zip and the site archive.
#   package.sh SOURCE_DIR OUT_DIR LINUX_BUILD WINDOWS_BUILD WEB_BUILD
# Two runs on the same sources give the same bytes, in any directory: every
# file carries the time SOURCE_DATE_EPOCH (by default, the commit's), no
# owner, fixed modes, and the archives hold their members in a fixed order.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
source_dir=$1 out=$2 linux=$3 windows=$4 web=$5

version=$(project_version "$linux")
for build in "$windows" "$web"; do
  if [ "$(project_version "$build")" != "$version" ]; then
    echo "package.sh: $build is of version $(project_version "$build"), $linux of $version: rebuild it" >&2
    exit 1
  fi
done
epoch=$(source_date_epoch "$source_dir")

rm -rf "$out"
mkdir -p "$out"
"$here/deb.sh" "$source_dir" "$linux" "$out" "$version" "$epoch"
"$here/zip.sh" "$source_dir" "$windows" "$out" "$version" "$epoch"
"$here/site.sh" "$web/site" "$out" "$version" "$epoch"
for artefact in "$out"/*; do write_checksum "$artefact"; done
ls "$out"
