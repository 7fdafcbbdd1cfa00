#!/usr/bin/env bash
# Runs every test layer that exists and ends with one line: "N passed, N failed".
# A layer that crashes without reporting counts as one failure.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/test-logs
total_pass=0 total_fail=0

# count LAYER LOG PASS_REGEX FAIL_REGEX... : sums the numbers the runner printed.
tally() {
  local layer=$1 log=$2 rc=$3 p f
  p=$(grep -aoE "$4" "$log" | grep -oE '[0-9]+' | tail -n 1)
  f=$(grep -aoE "$5" "$log" | grep -oE '[0-9]+' | tail -n 1)
  p=${p:-0} f=${f:-0}
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; echo "$layer: runner exited $rc"; fi
  echo "$layer: $p passed, $f failed"
  total_pass=$((total_pass + p)) total_fail=$((total_fail + f))
}

run_layer() {  # run_layer NAME PASS_REGEX FAIL_REGEX command...
  local name=$1 pre=$2 fre=$3; shift 3
  local log=build/test-logs/$name.log
  echo "== $name"
  "$@" 2>&1 | tee "$log"
  tally "$name" "$log" "${PIPESTATUS[0]}" "$pre" "$fre"
}

if compgen -G 'kit/server/tests/test_*.py' >/dev/null || compgen -G 'kit/tests/test_*.py' >/dev/null; then
  run_layer server '[0-9]+ passed' '[0-9]+ (failed|errors?)' \
    pytest -q -p no:cacheprovider $(ls -d kit/server/tests kit/tests 2>/dev/null)
fi

node_layer() {  # node_layer NAME DIR [extra node flags]
  local name=$1 dir=$2; shift 2
  mapfile -t files < <(find "$dir" -name '*.test.mjs' | sort)
  [ ${#files[@]} -gt 0 ] || return 0
  run_layer "$name" '^# pass [0-9]+' '^# fail [0-9]+' \
    node --test --test-reporter=tap "$@" "${files[@]}"
}
node_layer unit kit/app/tests/unit
node_layer e2e kit/app/tests/e2e --test-concurrency=1

if [ -x installer/tests/run.sh ]; then
  run_layer installer '^[0-9]+ passed' '[0-9]+ failed$' installer/tests/run.sh
fi

echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
