#!/bin/sh
# The build as a newcomer meets it, in a scratch directory standing for a
# clone (SOURCE_DIR is the project's):
# - every configure preset builds with Ninja;
# - `make run` on a fresh clone first says in one line what is happening,
#   then shows the build's progress and starts the program; once built, the
#   program starts at once, without a line of the build;
# - a build directory that an older Makefile made with another generator is
#   removed and made afresh instead of failing.
# cmake is replaced by a stand-in that makes the program in an instant: what
# is checked is the Makefile's conduct, not the build itself.
set -eu
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every configure preset, with what it inherits, names the Ninja generator.
cat > "$work/presets.cmake" <<'END'
file(READ "${presets}" json)
string(JSON count LENGTH "${json}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" configurePresets ${i} name)
  set(preset ${i})
  set(generator "")
  while(generator STREQUAL "")
    string(JSON generator ERROR_VARIABLE none GET "${json}" configurePresets ${preset} generator)
    if(generator MATCHES "NOTFOUND$")
      set(generator "")
      string(JSON parent ERROR_VARIABLE no_parent GET "${json}" configurePresets ${preset} inherits)
      if(NOT no_parent STREQUAL "NOTFOUND")
        message(FATAL_ERROR "preset ${name} names no generator")
      endif()
      string(JSON type TYPE "${json}" configurePresets ${preset} inherits)
      if(type STREQUAL "ARRAY")  # the first preset inherited from wins
        string(JSON parent GET "${json}" configurePresets ${preset} inherits 0)
      endif()
      set(child ${preset})
      foreach(j RANGE ${last})
        string(JSON candidate GET "${json}" configurePresets ${j} name)
        if(candidate STREQUAL parent)
          set(preset ${j})
        endif()
      endforeach()
      if(preset STREQUAL child)
        message(FATAL_ERROR "preset ${name} inherits from ${parent}, which is not there")
      endif()
    endif()
  endwhile()
  if(NOT generator STREQUAL "Ninja")
    message(FATAL_ERROR "preset ${name} builds with ${generator}, not Ninja")
  endif()
endforeach()
END
cmake -Dpresets="$source_dir/CMakePresets.json" -P "$work/presets.cmake" || fail "a preset does not build with Ninja"

# Stand-ins for cmake and ninja: a configure writes a Ninja build
# directory; a build makes the program or, when it is there, has no work to
# do (after the check of the source globs that every build makes); a dry run
# lists the build's steps.
mkdir "$work/bin" "$work/clone"
cat > "$work/bin/cmake" <<'END'
#!/bin/sh
case "$*" in
  --preset*) mkdir -p build && echo 'CMAKE_GENERATOR:INTERNAL=Ninja' > build/CMakeCache.txt && : > build/build.ninja ;;
  *--build*)
    echo "[0/2] Re-checking globbed directories..."
    if [ -x build/ulp ]; then echo "ninja: no work to do."; exit 0; fi
    echo "[1/1] Linking CXX executable ulp"
    printf '#!/bin/sh\necho "the program runs"\n' > build/ulp && chmod +x build/ulp ;;
  *) echo "unexpected: cmake $*" >&2; exit 2 ;;
esac
END
cat > "$work/bin/ninja" <<'END'
#!/bin/sh
[ "$*" = "-C build -f run-check.ninja -n ulp" ] || { echo "unexpected: ninja $*" >&2; exit 2; }
echo "ninja: Entering directory \`build'"
if [ -x build/ulp ]; then echo "ninja: no work to do."; else echo "[1/1] Linking CXX executable ulp"; fi
END
chmod +x "$work/bin/ninja"
chmod +x "$work/bin/cmake"
make_run() {
  (cd "$work/clone" && PATH="$work/bin:$PATH" make -s --no-print-directory -f "$source_dir/Makefile" -o setup run) \
    >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "make run failed"; }
}

make_run
note="Building the program in build/ (a first build takes a minute or two), then starting it."
[ "$(sed -n 1p "$work/out")" = "$note" ] || { cat "$work/out" >&2; fail "the first line of make run on a fresh clone is not the note"; }
grep -qx '\[1/1\] Linking CXX executable ulp' "$work/out" || fail "the build's progress is not shown"
[ "$(tail -n 1 "$work/out")" = "the program runs" ] || fail "make run did not start the program"

make_run
[ "$(cat "$work/out")" = "the program runs" ] || { cat "$work/out" >&2; fail "an up-to-date make run printed more than the program"; }

rm "$work/clone/build/ulp"
make_run
[ "$(sed -n 1p "$work/out")" = "$note" ] || { cat "$work/out" >&2; fail "a make run with something to build did not say so first"; }
[ "$(tail -n 1 "$work/out")" = "the program runs" ] || fail "make run did not start the rebuilt program"

# A build directory of the Makefile generator, as an older Makefile left it.
rm -rf "$work/clone/build"
mkdir "$work/clone/build"
echo 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' > "$work/clone/build/CMakeCache.txt"
: > "$work/clone/build/Makefile"
make_run
grep -q 'build/ was made by another generator' "$work/out" || fail "the old build directory was not named"
[ ! -e "$work/clone/build/Makefile" ] || fail "the old build directory was kept"
[ "$(tail -n 1 "$work/out")" = "the program runs" ] || fail "make run did not start the program after the old build"
echo "build files: all checks passed"
