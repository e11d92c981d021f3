#!/usr/bin/env bash
# The Debian package ulp_<version>_amd64.deb: ulp and ulp-plot in /usr/bin,
# their manual pages, the copyright file, a changelog; the dependencies found
# by dpkg-shlibdeps in the binaries themselves.
#   deb.sh SOURCE_DIR BUILD_DIR OUT_DIR VERSION EPOCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
source_dir=$1 build=$2 out=$3 version=$4 epoch=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
root=$work/debian/ulp

# A licence text as a paragraph of a copyright file: indented, blank lines as " .".
paragraph() { sed 's/^$/./; s/^/ /'; }
text_after() { sed -n "/$2/,\$p" "$1"; }

copyright_file() {
  local license=$source_dir/LICENSE licenses=$here/licenses
  local holder
  holder=$(sed -n '1s/^Copyright (c) //p' "$license")
  awk -v holder="$holder" \
      -v expat="$(tail -n +3 "$license" | paragraph)" \
      -v bsd="$(text_after "$licenses/libbacktrace.txt" '^Redistribution' | paragraph)" \
      -v rle="$(text_after "$licenses/gcc-runtime.txt" '^GCC RUNTIME' | paragraph)" \
      '{ sub(/@COPYRIGHT@/, holder); if ($0 == "@EXPAT@") $0 = expat; else if ($0 == "@BSD@") $0 = bsd;
         else if ($0 == "@RLE@") $0 = rle; print }' "$here/debian/copyright.in"
}

changelog() {
  local maintainer
  maintainer=$(sed -n 's/^Maintainer: //p' "$here/debian/control")
  printf 'ulp (%s) unstable; urgency=medium\n\n  * ulp and ulp-plot %s.\n\n -- %s  %s\n' \
    "$version" "$version" "$maintainer" "$(LC_ALL=C date -u -R -d "@$epoch")"
}

install_files() {
  install -d "$root/usr/bin" "$root/usr/share/man/man1" "$root/usr/share/doc/ulp" "$root/usr/share/lintian/overrides"
  # ulp keeps its debug information: its traceback reads the source lines from it.
  cp "$build/ulp" "$root/usr/bin/ulp"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    -o "$root/usr/bin/ulp-plot" "$build/plot/ulp-plot"
  for page in ulp ulp-plot; do
    gzip -9n < "$source_dir/doc/$page.1" > "$root/usr/share/man/man1/$page.1.gz"
  done
  copyright_file > "$root/usr/share/doc/ulp/copyright"
  changelog > "$work/debian/changelog"
  gzip -9n < "$work/debian/changelog" > "$root/usr/share/doc/ulp/changelog.gz"
  cp "$here/debian/lintian-overrides" "$root/usr/share/lintian/overrides/ulp"
}

control_files() {
  cp "$here/debian/control" "$work/debian/control"
  mkdir "$root/DEBIAN"  # dpkg-shlibdeps finds the package's root by it
  (cd "$work" && dpkg-shlibdeps -Tdebian/substvars -edebian/ulp/usr/bin/ulp -edebian/ulp/usr/bin/ulp-plot)
  (cd "$work" && find debian/ulp -type f | sort | sed 's|^debian/ulp/||' |
    (cd debian/ulp && xargs md5sum) > "$work/md5sums")
  (cd "$work" && dpkg-gencontrol -pulp -Pdebian/ulp -Tdebian/substvars -fdebian/files)
  mv "$work/md5sums" "$root/DEBIAN/md5sums"
}

install_files
control_files
normalize_tree "$root" "$epoch" usr/bin/ulp usr/bin/ulp-plot
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" \
  "$out/ulp_${version}_amd64.deb" >/dev/null
