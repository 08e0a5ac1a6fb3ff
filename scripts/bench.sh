#!/usr/bin/env bash
# Benchmarks, in one run.  Of the exact module: the plain pass and the fast
# kernels side by side with their ratios (n = 24 for the three result forms
# and the underflow rescue, and logZ for n = 12..26), then from Octave the
# vorlane plug-in next to a vectorised Octave enumeration, then the
# dispatched kernel on one thread, two and every usable CPU (the three forms
# at n = 26, with the serial floor of logZ; logZ and the derivatives by n),
# vorlane from Octave on every CPU and on one (n = 20 to 28) and the peak
# memory of its table (n = 25, 26).  Of the two samplers: their plain code
# and fast kernels side by side (quessit at n = 100 and 500, brimmow at
# n = 100).  And isingexact's core on every CPU with the system's BLAS: its
# dgemm floor, logZ and the derivatives at n = 36, the derivatives at n = 30
# next to vorlane's fast kernel, and one call with the derivatives at n = 40
# (time, peak memory); then the plot, one panel per question: vorlane's
# kernel on one CPU and on every CPU against its floors, from Octave,
# isingexact against its product floor, the samplers' speed-up by thread
# count (sampler_bench's thread sweep).
#
#   scripts/bench.sh [--quick] [--record]
#
# --quick  sweeps n = 12..22 only, enumerates in Octave up to n = 18 and
#          times each sampler row once instead of five times.
# --record copies the figures, the plot and the run's whole output into
#          doc/ (benchmarks.csv, benchmarks_octave.csv, benchmarks_threads.csv,
#          benchmarks_octave_threads.csv, benchmarks_octave_memory.csv,
#          benchmarks_samplers.txt, benchmarks_samplers_threads.csv,
#          benchmarks_isingexact.csv,
#          benchmarks_isingexact_sweep.csv, benchmarks.png, benchmarks.txt).
# Builds into build-bench/ (or $BENCH_BUILD_DIR) at -O2, the level the
# plain code is compared at.  Not part of the tests: nothing here asserts
# a time.  One thread, pinned to one CPU, throughout (Octave's BLAS too),
# but for the rows of threads, which take every CPU the run may use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
last=26
enumerated=20
record=no
repeats=5
waited="[20 24 26 28]"
for arg in "$@"; do
  case $arg in
    --quick) last=22; enumerated=18; repeats=1; waited="[20 24]" ;;
    --record) record=yes ;;
    *) echo "usage: $0 [--quick] [--record]" >&2; exit 2 ;;
  esac
done

"$root/scripts/setup.sh" gnuplot-nox
PRESET=bench BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
results=$build/results
mkdir -p "$results"
# The whole run's output, kept beside its figures.
exec > >(tee "$results/benchmarks.txt") 2>&1

# One CPU for the whole run, so that no timing migrates mid-way.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(( $(nproc) - 1 ))")
fi
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1

cpu=$(lscpu | sed -n 's/^Model name: *//p')
family=$(lscpu | sed -n 's/^CPU family: *//p')
model=$(lscpu | sed -n 's/^Model: *//p')
echo "Machine: $cpu (family $family, model $model), $(nproc --all) CPUs; $(g++ --version | head -1)"
echo
"${pin[@]}" "$build/exact_bench" --sweep 12 "$last" --csv "$results/exact_bench.csv"
echo
# The samplers' rows include every usable CPU, so they run unpinned.
"$build/sampler_bench" --repeats "$repeats" --threads-csv "$results/sampler_threads.csv" \
  | tee "$results/sampler_bench.txt"
echo
cd "$results"
octave=(octave-cli -q -H --no-window-system --path "$build/plugins" --path "$root/bench")
"${pin[@]}" "${octave[@]}" --eval "octave_bench('$results/octave_bench.csv', 12, $last, $enumerated)"
echo
"$build/exact_bench" --threads-at "$last" --threads-only --threads-sweep 12 "$last" --csv "$results/exact_threads.csv"
echo
# What a user of vorlane waits for, from Octave on every CPU and on one.
"${octave[@]}" --eval "octave_threads_bench('$results/octave_threads.csv', $waited)"
echo
# The peak memory of [logZ, table]: octave-cli's largest resident set, next
# to Octave alone (the table is copied on return, so twice its size).
{
  echo "case,n,peak_MiB"
  kib=$(/usr/bin/time -f %M "${octave[@]}" --eval "1;" 2>&1 >/dev/null | tail -n 1)
  echo "octave alone,0,$(( kib / 1024 ))"
  for n in 25 26; do
    kib=$(/usr/bin/time -f %M "${octave[@]}" --eval "[W, b] = bench_model ($n); [z, t] = vorlane (W, b);" 2>&1 >/dev/null | tail -n 1)
    echo "[logZ table],$n,$(( kib / 1024 ))"
  done
} | tee "$results/octave_memory.csv"
echo
# isingexact runs on every CPU the process may use, its BLAS too.
(
  unset OPENBLAS_NUM_THREADS OMP_NUM_THREADS
  "$build/split_bench" --rounds "$(( repeats < 3 ? repeats : 3 ))" --csv "$results/split_sweep.csv" \
    | tee "$results/split_bench.csv"
  "$build/split_bench" --single 40 | tee "$results/split_n40.csv"
  "$build/split_bench" --single 40 --logz | tail -n 1 | tee -a "$results/split_n40.csv"
)
echo
"${octave[@]}" --eval "plot_benchmarks('$results/exact_bench.csv', '$results/octave_bench.csv', '$results/exact_threads.csv', '$results/benchmarks.png', '$results/split_sweep.csv', '$results/split_bench.csv', '$results/sampler_threads.csv')"
echo
echo "Figures in $results (exact_bench.csv, octave_bench.csv, exact_threads.csv, octave_threads.csv, octave_memory.csv, sampler_bench.txt, sampler_threads.csv, split_bench.csv, split_n40.csv), plot in $results/benchmarks.png, the whole output in $results/benchmarks.txt"
if [ "$record" = yes ]; then
  cp "$results/exact_bench.csv" "$root/doc/benchmarks.csv"
  cp "$results/octave_bench.csv" "$root/doc/benchmarks_octave.csv"
  cp "$results/exact_threads.csv" "$root/doc/benchmarks_threads.csv"
  cp "$results/octave_threads.csv" "$root/doc/benchmarks_octave_threads.csv"
  cp "$results/octave_memory.csv" "$root/doc/benchmarks_octave_memory.csv"
  cp "$results/benchmarks.txt" "$root/doc/benchmarks.txt"
  cp "$results/benchmarks.png" "$root/doc/benchmarks.png"
  cp "$results/sampler_bench.txt" "$root/doc/benchmarks_samplers.txt"
  cp "$results/sampler_threads.csv" "$root/doc/benchmarks_samplers_threads.csv"
  cat "$results/split_bench.csv" "$results/split_n40.csv" > "$root/doc/benchmarks_isingexact.csv"
  cp "$results/split_sweep.csv" "$root/doc/benchmarks_isingexact_sweep.csv"
  echo "Recorded in $root/doc"
fi
