#!/usr/bin/env bash
# The threaded harnesses under ThreadSanitizer, from one build folder of
# their own. Every library a harness loads by name (the IP-call module, the
# simple-call library, the kernel, the sound manager, the audio kit, the
# telephone-box simulator) must be an instrumented copy: an uninstrumented
# one hides its locks from ThreadSanitizer, which then reports races that
# are not there. So the folder is configured with -fsanitize=thread
# throughout, and only the harnesses and what they load are built in it.
# The gateway stand-in and the service run as processes of their own and come
# from the ordinary build.
#
#   tsan_tree.sh build SOURCE_DIR TSAN_BUILD_DIR PROGRAM_DIR [GENERATOR]
#       configure (once) and build the folder, check that every library is
#       instrumented, and link the ordinary build's programs into it
#   tsan_tree.sh run TSAN_BUILD_DIR TEST_REGEX
#       run the folder's tests that match
#
# OXU_TSAN_JOBS sets the build's parallel jobs (default 3).
set -euo pipefail

# The harnesses built in the folder.
targets=(darvic_module_test eboxmodulemgr_tsan)

mode=${1:-}
case "$mode" in
  build)
    src=$2
    tree=$3
    programs=$4
    generator=${5:-Ninja}
    ;;
  run)
    tree=$2
    regex=$3
    if [ ! -f "$tree/.built" ]; then
      echo "FAILED: $tree was not built (its build test failed or did not run)"
      exit 1
    fi
    cd "$tree"
    exec ctest --output-on-failure --no-tests=error --timeout 600 -R "$regex"
    ;;
  *)
    echo "usage: tsan_tree.sh build SOURCE_DIR TSAN_BUILD_DIR PROGRAM_DIR [GENERATOR] | run TSAN_BUILD_DIR TEST_REGEX"
    exit 2
    ;;
esac

for program in oxu-gateway oxu-service; do
  if [ ! -x "$programs/$program" ]; then
    echo "FAILED: $programs/$program is missing: build the ordinary tree first"
    exit 1
  fi
done

# Results are shared with the other checkouts' builds of the same sources.
export CCACHE_BASEDIR=$src
export CCACHE_NOHASHDIR=1

rm -f "$tree/.built"
if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$tree" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOXU_TSAN=ON -DOXU_SANITIZE_PARSERS=OFF -DOXU_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
    "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$tree" --parallel "${OXU_TSAN_JOBS:-3}" --target "${targets[@]}"

# Every library in the folders the harnesses load from must be instrumented.
status=0
for lib in "$tree"/bin/*.so "$tree"/tests/tsan/*.so; do
  [ -e "$lib" ] || continue
  if [ "$(nm -D --undefined-only "$lib" | grep -c '__tsan_')" = 0 ]; then
    echo "FAILED: $lib is not built with ThreadSanitizer"
    status=1
  fi
done
[ $status -eq 0 ] || exit 1

for program in oxu-gateway oxu-service; do
  ln -sfn "$programs/$program" "$tree/bin/$program"
done
touch "$tree/.built"
echo "ThreadSanitizer folder $tree built"
