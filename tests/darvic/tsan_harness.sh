#!/usr/bin/env bash
# The IP-call harness under ThreadSanitizer. Every library the harness loads
# by name (the module, the simple-call library, the kernel, the sound manager
# and the audio kit) must be an instrumented copy: an uninstrumented one hides
# its locks from ThreadSanitizer, which then reports races that are not
# there. So the harness runs from a build folder of its own, configured with
# -fsanitize=thread throughout, where only it and what it loads are built.
# The gateway stand-in and the service run as processes of their own and come
# from the ordinary build.
#
#   tsan_harness.sh SOURCE_DIR TSAN_BUILD_DIR PROGRAM_DIR [GENERATOR]
#
# OXU_TSAN_JOBS sets the build's parallel jobs (default 3).
set -euo pipefail

src=$1
tree=$2
programs=$3
generator=${4:-Ninja}

for program in oxu-gateway oxu-service; do
  if [ ! -x "$programs/$program" ]; then
    echo "FAILED: $programs/$program is missing: build the ordinary tree first"
    exit 1
  fi
done

# Results are shared with the other checkouts' builds of the same sources.
export CCACHE_BASEDIR=$src
export CCACHE_NOHASHDIR=1

if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$tree" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOXU_TSAN=ON -DOXU_SANITIZE_PARSERS=OFF -DOXU_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
    "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$tree" --parallel "${OXU_TSAN_JOBS:-3}" --target darvic_module_test

# Every library in the folder the harness loads from must be instrumented.
status=0
for lib in "$tree"/bin/*.so; do
  if [ "$(nm -D --undefined-only "$lib" | grep -c '__tsan_')" = 0 ]; then
    echo "FAILED: $lib is not built with ThreadSanitizer"
    status=1
  fi
done
[ $status -eq 0 ] || exit 1

for program in oxu-gateway oxu-service; do
  ln -sfn "$programs/$program" "$tree/bin/$program"
done

cd "$tree"
exec ctest --output-on-failure --no-tests=error -L tsan -R '^darvic_module_test$'
