# What the package scripts share (sourced): the version, the time every file
# of an artefact carries, and the steps that make an artefact's bytes depend
# on its contents alone.

# The project's version, from a build tree's CMake cache (the one place it is
# written is the project() line of CMakeLists.txt).
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# SOURCE_DATE_EPOCH as given, or the time of the commit the sources are at.
source_date_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then echo "$SOURCE_DATE_EPOCH"; return; fi
  git -C "$1" log -1 --format=%ct 2>/dev/null ||
    { echo "no SOURCE_DATE_EPOCH and no git commit to take it from" >&2; return 1; }
}

# Every file and folder under DIR: rw-r--r-- (rwxr-xr-x for folders and for
# the programs named after DIR), owned by nobody in particular, dated EPOCH.
# normalize_tree DIR EPOCH [PROGRAM...]
normalize_tree() {
  local dir=$1 epoch=$2
  shift 2
  find "$dir" -type d -exec chmod 0755 {} +
  find "$dir" -type f -exec chmod 0644 {} +
  for program in "$@"; do chmod 0755 "$dir/$program"; done
  find "$dir" -exec touch -h -d "@$epoch" {} +
}

# A text file with CR LF line ends, for Windows: crlf SOURCE TARGET
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" > "$2"
}

# A manual page as plain text, on one page, without hyphenation or
# overstriking: manual_text PAGE.1
manual_text() {
  groff -man -rcR=1 -rHY=0 -Tascii -P-cbou "$1"
}

# ARTEFACT.sha256 beside the artefact, in the format sha256sum -c reads.
write_checksum() {
  (cd "$(dirname "$1")" && sha256sum "$(basename "$1")" > "$(basename "$1").sha256")
}
