#!/usr/bin/env bash
# The packages as users meet them (make package-test, after make package):
# - the .deb unpacked with dpkg-deb -x: the worked example with its ulp
#   against the golden files, a failed run's traceback with routine and line,
#   ulp-plot --version, and lintian;
# - the Windows zip unzipped: its texts with CR LF, ulp.exe under wine on the
#   worked example, ulp-plot.exe drawing the picture the Linux ulp-plot draws,
#   a results file under an absolute path of more than 300 characters, and
#   the version resource and manifest as Windows reads them;
# - the site archive unpacked, served, and the worked example run in chromium;
# - a second make package from a copy of the sources in another directory
#   giving the same bytes.
#   package_test.sh SOURCE_DIR PACKAGE_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
packages=$(cd "$2" && pwd)
. "$source_dir/package/common.sh"
version=$(project_version "$source_dir/build")
golden=$source_dir/tests/golden
deb=$packages/ulp_${version}_amd64.deb
zip=$packages/ulp-$version-windows-x86_64.zip
site=$packages/ulp-site-$version.tar.gz

scratch=$(mktemp -d)
wine_prefix=$scratch/wineprefix
trap '"$source_dir/cmake/wine-server.sh" stop "$wine_prefix" 2>/dev/null; rm -rf "$scratch"' EXIT
passed=0 failed=0

# check NAME FUNCTION: runs the function, its output kept and shown if it
# fails; says how long it took.
check() {
  local log=$scratch/log start=$SECONDS status
  # Neither in a condition nor in a || list, where set -e would be off: the
  # first step that fails ends the check.
  ( set -e; "$2" ) > "$log" 2>&1
  status=$?
  if [ "$status" = 0 ]; then
    echo "ok - $1 ($((SECONDS - start)) s)"; passed=$((passed + 1))
  else
    echo "FAIL - $1 ($((SECONDS - start)) s)"; sed 's/^/    /' "$log"; failed=$((failed + 1))
  fi
}
fail() { echo "$*"; return 1; }
same_file() { cmp "$1" "$2" || fail "$1 differs from $2"; }

# The worked example's answers in a fresh directory (its path: the first
# argument) as RUN runs the program there.
worked_example() { mkdir -p "$1" && printf '4\nt\n1 2 0.5\nn\n' > "$1/answers.txt"; }

deb_root=$scratch/deb
zip_root=$scratch/zip/ulp-$version-windows-x86_64

deb_worked_example() {
  dpkg-deb -x "$deb" "$deb_root"
  worked_example "$scratch/deb-run"
  (cd "$scratch/deb-run" && "$deb_root/usr/bin/ulp" < answers.txt > out.txt)
  same_file "$scratch/deb-run/out.txt" "$golden/worked_example.out"
  same_file "$scratch/deb-run/t-4.rez" "$golden/worked_example.rez"
}

# A syntax error in the range, run in DIRECTORY by COMMAND: exit status 59,
# and the traceback's row of the main program with its line, which the
# program reads from its own debug information (the packages keep it).
# failed_run_traceback DIRECTORY COMMAND...
failed_run_traceback() {
  local dir=$1 status=0
  shift
  mkdir "$dir"
  (cd "$dir" && printf '4\nt\n1 2 x\n' > answers.txt && "$@" < answers.txt > /dev/null 2> err.txt) || status=$?
  [ "$status" = 59 ] || fail "exit status $status, not 59"
  grep -Eq $'^ulp(\\.exe)? +[0-9A-F]{16} +MAIN_ULP +[0-9]+ +main-ULP-2\\.cpp\r$' "$dir/err.txt" ||
    fail "no row of MAIN_ULP with its line in: $(cat "$dir/err.txt")"
}

deb_traceback() { failed_run_traceback "$scratch/deb-fail" "$deb_root/usr/bin/ulp"; }

deb_version_and_contents() {
  [ "$("$deb_root/usr/bin/ulp-plot" --version)" = "ulp-plot $version" ] || fail "ulp-plot --version: wrong"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the control file's version is not $version"
  dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "no dependency on libstdc++6"
  for file in usr/bin/ulp usr/bin/ulp-plot usr/share/man/man1/ulp.1.gz usr/share/man/man1/ulp-plot.1.gz \
              usr/share/doc/ulp/copyright; do
    [ -f "$deb_root/$file" ] || fail "$file is missing"
  done
}

deb_lintian() {
  lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$deb"
}

zip_texts() {
  unzip -q "$zip" -d "$scratch/zip"
  for text in README.txt ulp.txt ulp-plot.txt licenses/ulp.txt; do
    [ -s "$zip_root/$text" ] || fail "$text is missing"
    ! grep -q $'[^\r]$' "$zip_root/$text" || fail "$text has a line without CR LF"
  done
  grep -qF 'Get-Content answers.txt | .\ulp.exe' "$zip_root/README.txt" || fail "README.txt: no PowerShell pipe"
  grep -qF 'ulp.exe < answers.txt' "$zip_root/README.txt" || fail "README.txt: no cmd redirection"
}

wine_run() { "$source_dir/cmake/wine-run.sh" "$wine_prefix" "$@"; }

zip_worked_example() {
  worked_example "$scratch/zip-run"
  (cd "$scratch/zip-run" && wine_run "$zip_root/ulp.exe" < answers.txt > out.txt)
  same_file "$scratch/zip-run/out.txt" "$golden/worked_example.out"
  same_file "$scratch/zip-run/t-4.rez" "$golden/worked_example.rez"
}

zip_traceback() { failed_run_traceback "$scratch/zip-fail" wine_run "$zip_root/ulp.exe"; }

zip_picture() {
  mkdir "$scratch/linux-plot"
  cp "$golden/worked_example.rez" "$scratch/linux-plot/t-4.rez"
  (cd "$scratch/linux-plot" && "$deb_root/usr/bin/ulp-plot" t-4.rez)
  (cd "$scratch/zip-run" && wine_run "$zip_root/ulp-plot.exe" t-4.rez)
  same_file "$scratch/zip-run/t-4.svg" "$scratch/linux-plot/t-4.svg"
}

# The results file 400 characters deep: a working directory of 250-odd
# characters and a name of 130 that goes two folders down from it.
zip_long_path() {
  local here=$scratch/long/$(printf 'w%.0s' {1..200}) down1 down2
  down1=$(printf 'x%.0s' {1..60}) down2=$(printf 'y%.0s' {1..60})
  mkdir -p "$here/$down1/$down2"
  printf '4\n%s\\%s\\t\n1 2 0.5\nn\n' "$down1" "$down2" > "$here/answers.txt"
  (cd "$here" && wine_run "$zip_root/ulp.exe" < answers.txt > out.txt 2> err.txt) ||
    fail "ulp.exe ended with status $?: $(cat "$here/err.txt")"
  local results=$here/$down1/$down2/t-4.rez
  [ ${#results} -gt 300 ] || fail "the test's own path is only ${#results} characters long"
  same_file "$results" "$golden/worked_example.rez"
}

zip_resources() {
  x86_64-w64-mingw32-g++-posix -static -O1 -o "$scratch/version_resource.exe" \
    "$source_dir/tests/package/version_resource.cpp" -lversion
  for program in ulp ulp-plot; do
    wine_run "$scratch/version_resource.exe" "$zip_root/$program.exe" > "$scratch/$program.resources"
    head -n 4 "$scratch/$program.resources" > "$scratch/$program.version"
    printf 'FileDescription=%s: %s\nProductName=ulp\nFileVersion=%s\nProductVersion=%s\n' "$program" \
      "$(sed -n "s/^ulp_windows_resources($program \"$program: \(.*\)\")$/\1/p" "$source_dir/package/CMakeLists.txt")" \
      "$version" "$version" > "$scratch/$program.expected"
    diff "$scratch/$program.expected" "$scratch/$program.version"
    tail -n +5 "$scratch/$program.resources" > "$scratch/$program.manifest"
    same_file "$scratch/$program.manifest" "$source_dir/package/windows/ulp.manifest"
  done
  xmllint --noout "$scratch/ulp.manifest"
}

site_in_chromium() {
  ULP_SITE_ARCHIVE=$site ULP_VERSION=$version node --test "$source_dir/tests/package/site_test.js"
}

# The sources as git knows them (with new files not yet committed), and the
# page's npm packages, copied to a directory of another name and depth.
copy_sources() {
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null --files-from=- -cf -) | tar -xf - -C "$1"
  cp -a "$source_dir/web/node_modules" "$1/web/"
}

reproducible() {
  local copy=$scratch/elsewhere/a/copy-of-ulp epoch
  epoch=$(source_date_epoch "$source_dir")
  mkdir -p "$copy"
  copy_sources "$copy"
  SOURCE_DATE_EPOCH=$epoch make -C "$copy" package JOBS="${JOBS:-3}" > "$scratch/second-build.log" 2>&1 ||
    { tail -n 30 "$scratch/second-build.log"; return 1; }
  diff <(cd "$packages" && ls) <(cd "$copy/build-package" && ls)
  for artefact in "$packages"/*; do same_file "$artefact" "$copy/build-package/$(basename "$artefact")"; done
}

check "deb: the worked example with its ulp gives the golden files" deb_worked_example
check "deb: a failed run's traceback names the routine and line" deb_traceback
check "deb: ulp-plot --version, control fields, files" deb_version_and_contents
check "deb: lintian finds no error nor warning" deb_lintian
check "zip: README.txt, manual pages and licence with CR LF" zip_texts
"$source_dir/cmake/wine-server.sh" start "$wine_prefix"
check "zip: the worked example with its ulp.exe under wine gives the golden files" zip_worked_example
check "zip: a failed run's traceback names the routine and line" zip_traceback
check "zip: its ulp-plot.exe draws what the Linux ulp-plot draws" zip_picture
check "zip: a results file under a path of more than 300 characters" zip_long_path
check "zip: the version resource and manifest as Windows reads them" zip_resources
check "site: unpacked, served, the worked example in chromium" site_in_chromium
check "reproducible: make package elsewhere gives the same bytes" reproducible

echo "package: $passed passed, $failed failed"
[ "$failed" = 0 ]
