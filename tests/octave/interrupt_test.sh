#!/usr/bin/env bash
# Ctrl-C in a real Octave session: for each row of the table below, an
# interactive octave-cli starts a call that would take far longer than the
# test, gets SIGINT two seconds in, and must be back at its prompt within
# two seconds, with the caller's variables as they were and the next call
# right.  Under --eval an interrupt ends octave-cli, so the session reads
# its commands from a FIFO, as from a terminal.  Leaks of the interrupted
# calls show when the session exits (a sanitized octave-cli then fails).
#
#   interrupt_test.sh OCTAVE_CLI PLUGIN_DIR [NAME=VALUE ...]
#
# The NAME=VALUE pairs are octave-cli's environment alone (a sanitizer
# runtime to preload, say), not that of the tools of this script.
set -euo pipefail
octave_cli=$1
plugins=$2
shift 2

# name | setup | the long call | check: its output must be "ok"
rows=(
  "vorlane derivatives, n = 31, every CPU|W = randn(31) / sqrt(31); b = zeros(31, 1); l = 7; DW = 'kept';|[l, DW, Db] = vorlane(W, b);|if isequal(l, 7) && isequal(DW, 'kept') && abs(vorlane(zeros(12), zeros(12, 1)) - 12 * log(2)) < 1e-12, disp('ok'), end"
  "vorlane logZ, n = 36, every CPU|W = randn(36) / 6; b = zeros(36, 1); l = 7;|l = vorlane(W, b);|if isequal(l, 7) && abs(vorlane(eye(3), ones(3, 1)) - vorlane(eye(3), ones(3, 1))) == 0, disp('ok'), end"
  "vorlane logZ, n = 33, one thread|setenv('ISINGMEX_THREADS', '1'); W = randn(33) / 6; b = zeros(33, 1); l = 7;|l = vorlane(W, b);|unsetenv('ISINGMEX_THREADS'); if isequal(l, 7) && abs(vorlane(zeros(20), zeros(20, 1)) - 20 * log(2)) < 1e-12, disp('ok'), end"
  "quessit, 2^31 - 1 samples, every CPU|W = randn(50) / sqrt(50); b = zeros(50, 1); P1 = 0.5 * ones(50, 1); DW = 7; warning('off', 'isingmex:quessit:fewEffectiveSamples');|[DW, Db] = quessit(W, b, 2^31 - 1, P1);|[a, c] = quessit(zeros(2), zeros(2, 1), 1000, [0.5 0.5]); if isequal(DW, 7) && all(abs(c) < 0.2), disp('ok'), end"
  "brimmow, 2^31 - 1 chains of 2^31 - 1 sweeps, every CPU|W = randn(20) / sqrt(20); b = zeros(20, 1); P1 = 0.5 * ones(20, 1); DW = 7;|[DW, Db] = brimmow(W, b, 2^31 - 1, P1, 2^31 - 1);|[a, c] = brimmow(zeros(2), zeros(2, 1), 1000, [0.5 0.5], 2); if isequal(DW, 7) && all(abs(c) < 0.2), disp('ok'), end"
  "isingsample Gibbs chains of 2^31 - 1 sweeps, every CPU|W = randn(20) / sqrt(20); b = zeros(20, 1); S = 7;|S = isingsample(W, b, 1e5, 'Sweeps', 2^31 - 1, 'Method', 'gibbs');|c = isingsample(zeros(2), zeros(2, 1), 1000); if isequal(S, 7) && all(abs(mean(c)) < 0.2), disp('ok'), end"
  "isinginfo_exact with the Fisher matrix, n = 36, every CPU|W = randn(36) / 6; b = zeros(36, 1); info = 7;|info = isinginfo_exact(W, b, [1 2], true, true);|if isequal(info, 7) && abs(isinginfo_exact(zeros(14), zeros(14, 1)).entropy - 14 * log(2)) < 1e-12, disp('ok'), end"
  "isinginfo_exact through the split's products, n = 40, every CPU|W = randn(40) / sqrt(40); b = zeros(40, 1); info = 7;|info = isinginfo_exact(W, b, [1 2], false, false);|if isequal(info, 7) && abs(isinginfo_exact(zeros(20), zeros(20, 1)).entropy - 20 * log(2)) < 1e-12, disp('ok'), end"
  "isingpseudo, n = 1500, 4e5 int8 states, every CPU|X = repmat(int8([1 -1; -1 1]), 2e5, 750); W = zeros(1500); b = zeros(1500, 1); f = 7;|[f, GW, gb] = isingpseudo(W, b, X);|if isequal(f, 7) && abs(isingpseudo(0, 0, int8([1; -1])) - log(2)) < 1e-12, disp('ok'), end"
  "fitising, exact, n = 34, every CPU|rand('state', 1); X = double(rand(3000, 34) < 0.1); fit = 7; warning('off', 'isingmex:fitising:slowExact');|fit = fitising(X, 'Method', 'exact', 'MaxIter', 1e4);|if isequal(fit, 7) && fitising(double(rand(500, 3) < 0.5), 'Method', 'exact').converged, disp('ok'), end"
  "isingexact derivatives, n = 40, every CPU|W = randn(40) / sqrt(40); b = zeros(40, 1); l = 7;|[l, DW, Db] = isingexact(W, b);|if isequal(l, 7) && abs(isingexact(zeros(30), zeros(30, 1)) - 30 * log(2)) < 1e-9, disp('ok'), end"
)

work=$(mktemp -d)
octave_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$octave_pid" ] && kill -KILL "$octave_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/in"
env "$@" "$octave_cli" -q -H -i --no-window-system --no-line-editing --path "$plugins" <"$work/in" >"$work/out" 2>&1 &
octave_pid=$!
exec 3>"$work/in"

send() { printf '%s\n' "$1" >&3; }

now() { date +%s.%N; }

# The session's lines without the prompts before them.
lines() { sed -E 's/^(octave:[0-9]+> )+//' "$work/out"; }

# Waits until `mark` is on a line of its own in the output; prints the
# seconds it took, or fails after `limit` seconds.
wait_for() {
  local mark=$1 limit=$2 start
  start=$(now)
  while ! lines | grep -qx -- "$mark"; do
    if ! kill -0 "$octave_pid" 2>/dev/null; then
      echo "octave-cli ended while waiting for $mark:" >&2
      cat "$work/out" >&2
      exit 1
    fi
    if awk -v s="$start" -v n="$(now)" -v l="$limit" 'BEGIN { exit !(n - s > l) }'; then
      echo "no $mark within $limit s; the session said:" >&2
      cat "$work/out" >&2
      exit 1
    fi
    sleep 0.02
  done
  awk -v s="$start" -v n="$(now)" 'BEGIN { printf "%.3f", n - s }'
}

send "disp('started')"
wait_for started 60 >/dev/null

failures=0
for i in "${!rows[@]}"; do
  IFS='|' read -r name setup call check <<<"${rows[$i]}"
  send "$setup disp('set-$i')"
  wait_for "set-$i" 30 >/dev/null
  send "$call"
  send "disp('back-$i')"
  sleep 2
  if lines | grep -qx -- "back-$i"; then
    echo "FAIL $name: the call was over before the interrupt" >&2
    failures=$((failures + 1))
    continue
  fi
  kill -INT "$octave_pid"
  back=$(wait_for "back-$i" 10)
  send "$check"
  send "disp('checked-$i')"
  wait_for "checked-$i" 60 >/dev/null
  verdict=$(lines | sed -n "/^back-$i\$/,/^checked-$i\$/p" | grep -cx ok || true)
  if awk -v b="$back" 'BEGIN { exit !(b < 2) }' && [ "$verdict" = 1 ]; then
    echo "ok   $name: the prompt was back $back s after SIGINT"
  else
    echo "FAIL $name: back after $back s, check said:" >&2
    lines | sed -n "/^back-$i\$/,/^checked-$i\$/p" >&2
    failures=$((failures + 1))
  fi
done

send "exit"
exec 3>&-
status=0
wait "$octave_pid" || status=$?
octave_pid=
if [ "$status" -ne 0 ]; then
  echo "octave-cli exited with $status:" >&2
  tail -n 40 "$work/out" >&2
  exit 1
fi
[ "$failures" -eq 0 ]
