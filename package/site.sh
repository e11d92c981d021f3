#!/usr/bin/env bash
# The site archive ulp-site-<version>.tar.gz: the page's static files in one
# folder, PUBLISH.txt first (which files, their media types, what compression
# gains).
#   site.sh SITE_DIR OUT_DIR VERSION EPOCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
site=$1 out=$2 version=$3 epoch=$4
folder=ulp-site-$version

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$site" "$work/$folder"

# The media type a server must send for a file of the site; a file of any
# other kind stops the packaging, to be added here and to PUBLISH.txt.
media_type() {
  case $1 in
    *.html) echo 'text/html; charset=utf-8' ;;
    *.js) echo 'text/javascript' ;;
    *.css) echo 'text/css' ;;
    *.wasm) echo 'application/wasm' ;;
    *.json) echo 'application/json' ;;
    *.webmanifest) echo 'application/manifest+json' ;;
    *.svg) echo 'image/svg+xml' ;;
    *.png) echo 'image/png' ;;
    *.ico) echo 'image/vnd.microsoft.icon' ;;
    *.txt) echo 'text/plain; charset=utf-8' ;;
    *) echo "site.sh: no media type known for $1" >&2; return 1 ;;
  esac
}

# One line per file: its name, media type, size and size compressed.
file_table() {
  local name type
  while read -r name; do
    type=$(media_type "$name")
    printf '  %-22s %-26s %9d bytes, %8d with gzip\n' "$name" "$type" \
      "$(wc -c < "$name")" "$(gzip -9n < "$name" | wc -c)"
  done
}

site_files() { (cd "$work/$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

files=$(site_files | (cd "$work/$folder" && file_table))
# The sum of one column of the table, in kB: kilobytes stored|gzip
kilobytes() {
  echo "$files" | awk -v which="$1" '{ sum += (which == "gzip" ? $(NF - 2) : $(NF - 4)) }
                                      END { printf "%d", (sum + 512) / 1024 }'
}
awk -v files="$files" -v version="$version" -v stored="$(kilobytes stored)" -v compressed="$(kilobytes gzip)" \
  '{ gsub(/@VERSION@/, version); gsub(/@STORED@/, stored); gsub(/@COMPRESSED@/, compressed);
     if ($0 == "@FILES@") $0 = files; print }' \
  "$here/site/PUBLISH.txt" > "$work/$folder/PUBLISH.txt"

normalize_tree "$work/$folder" "$epoch"
{ echo "$folder/PUBLISH.txt"; site_files | grep -vx PUBLISH.txt | sed "s|^|$folder/|"; } > "$work/members"
(cd "$work" && tar --create --format=gnu --no-recursion --files-from=members --mtime="@$epoch" \
  --owner=0 --group=0 --numeric-owner) | gzip -9n > "$out/$folder.tar.gz"
