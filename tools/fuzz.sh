#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz (or the folder
# given as $1) and runs each for a short, fixed time (FUZZ_SECONDS, default
# 20) from its seed corpus in fuzz/corpus/<target>. Exits non-zero when any
# target finds a crash, a time-out or runaway memory; the input that did it
# is kept in <build folder>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
targets=(fuzz_statisticspage fuzz_unscramble fuzz_template fuzz_proxyentry fuzz_inireader)

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DZEVUR_FUZZ=ON -DZEVUR_BUILD_TESTS=OFF
cmake --build "$dir" -j2 --target zevur_fuzzers

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
failed=()
for target in "${targets[@]}"; do
  # New inputs go to the first folder, so the seeds in the repository stay as they are.
  work="$dir/corpus/$target"
  mkdir -p "$work"
  echo "== $target (${seconds}s)"
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
      "$work" "fuzz/corpus/$target" > "$dir/$target.log" 2>&1; then
    tail -n 60 "$dir/$target.log"
    failed+=("$target")
  else
    grep -E "^stat::number_of_executed_units|^Done" "$dir/$target.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "All fuzz targets ran ${seconds}s without a finding."
