#!/usr/bin/env bash
# The installer's tests: the core with a fake platform (ctest), then the real program
# under wine. Ends with one line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
pass=0 fail=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! timeout 1800 make --no-print-directory installer-test-build; then
  echo "installer: the test build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

echo "== installer core (ctest)"
(cd build/installer/core && timeout 600 ctest --output-on-failure 2>&1) | tee "$log"
total=$(grep -oE 'out of [0-9]+' "$log" | grep -oE '[0-9]+' | tail -n 1)
failed=$(grep -oE '[0-9]+ tests failed' "$log" | grep -oE '[0-9]+' | tail -n 1)
if [ -z "$total" ]; then fail=$((fail + 1)); else pass=$((pass + total - ${failed:-0})); fail=$((fail + ${failed:-0})); fi

echo "== installer under wine (pytest)"
timeout 2400 pytest -q -p no:cacheprovider installer/tests/wine 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
summary=$(tail -n 1 "$log")
p=$(grep -oE '[0-9]+ passed' <<<"$summary" | grep -oE '[0-9]+')
f=0
for n in $(grep -oE '[0-9]+ (failed|errors?)' <<<"$summary" | grep -oE '[0-9]+'); do f=$((f + n)); done
p=${p:-0}
if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; echo "wine run ended with status $rc"; fi
pass=$((pass + p)) fail=$((fail + f))

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
