#!/usr/bin/env bash
# Writes the seed corpus of plugin_fuzzer: one input per main path of each
# plug-in, in the fuzzer's input format (see plugin_fuzzer.cpp).  Value
# bytes: 116 + 8v is the small value v (116 = 0, 120 = 0.5, 124 = 1,
# 132 = 2, 148 = 4, 180 = 8, 108 = -1); below 28 a special value (2 = 1,
# 8 = NaN, 10 = Inf, 13 = the smallest subnormal, 17 = 2^31, 24 = 745.2,
# 26 = 1e-300).
set -euo pipefail
cd "$(dirname "$0")/corpus"
bytes() { for v in "$@"; do printf "\\$(printf %03o "$v")"; done; }
# module (0 vorlane, 1 quessit, 2 brimmow, 3 isingexact, 4 isingsample), end mode (0 exception,
# 1 longjmp), environment (0 none set; 2 = seed 42, 16 = two threads,
# 64 = reload, 128 = interrupt), nrhs, nlhs; then per argument: kind
# (0 real double), rows, columns, values (kind 16: the text 'Slice', no
# shape or values; kind 17: one byte picking isingsample's option text,
# 0 Method, 1 Sweeps, 2 Start, 5 Class, 7 gibbs, 10 int8; kind 18: int8,
# one byte a value).
bytes 0 0 0 2 3   0 2 2 116 124 124 116   0 2 1 116 116      > vorlane_moments
bytes 0 1 0 2 2   0 3 3 124 108 120 132 116 100 124 128 116   0 1 3 108 120 124 > vorlane_table
bytes 0 0 0 2 1   0 2 2 116 24 24 116   0 2 1 24 116         > vorlane_strong
bytes 0 0 0 2 0   0 0 0   0 0 0                              > vorlane_empty
bytes 1 0 66 4 2   0 2 2 116 124 124 116   0 2 1 120 108   0 1 1 180   0 2 1 120 120 > quessit_plain
bytes 1 1 0 4 2   0 2 2 116 24 24 116   0 2 1 116 116   0 1 1 180   0 2 1 26 120   > quessit_extreme_weights
bytes 1 1 0 4 2   0 2 2 116 124 124 116   0 2 1 116 116   0 1 1 148   0 3 1 120 120 120 > quessit_p1_too_long
bytes 1 0 0 4 2   0 1 1 116   0 1 1 116   0 1 1 17   0 1 1 8 > quessit_huge_count
bytes 2 0 82 5 2   0 3 3 116 124 108 124 116 124 108 124 116   0 3 1 120 108 116   0 1 1 148   0 3 1 120 2 116   0 1 1 140 > brimmow_sweeps
bytes 2 1 0 5 2   0 2 2 116 8 8 116   0 2 1 10 116   0 1 1 132   0 2 1 13 120   0 1 1 132 > brimmow_nan_field
bytes 2 1 0 5 2   0 2 2 116 124 124 116   0 2 1 116 116   0 1 1 148   0 1 1 120   0 1 1 124 > brimmow_p1_too_short
bytes 1 0 128 4 2   0 1 1 116   0 1 1 116   0 1 1 148   0 1 1 120 > quessit_interrupted
bytes 2 1 100 5 2   0 1 1 116   0 1 1 116   0 1 1 148   0 1 1 120   0 1 1 124 > brimmow_bad_seed
bytes 2 0 32 5 2   0 1 1 116   0 1 1 116   0 1 1 148   0 1 1 120   0 1 1 124 > brimmow_bad_threads
bytes 3 0 0 2 3   0 3 3 116 124 108 124 116 124 108 124 116   0 3 1 120 108 116 > isingexact_moments
bytes 3 1 0 2 3   0 2 2 116 24 24 116   0 2 1 24 116         > isingexact_strong
bytes 3 0 0 4 1   0 3 3 116 124 108 124 116 124 108 124 116   0 3 1 120 108 116   16   0 1 2 124 132 > isingexact_slice
bytes 3 1 0 4 1   0 2 2 116 124 124 116   0 2 1 120 108   16   0 1 2 132 124 > isingexact_slice_out_of_range
bytes 4 0 66 3 1   0 2 2 116 124 124 116   0 2 1 120 108   0 1 1 148 > isingsample_exact
bytes 4 1 0 7 1   0 2 2 116 124 124 116   0 2 1 120 108   0 0 0   17 2   0 2 2 124 108 108 124   17 1   0 1 1 140 > isingsample_continued
bytes 4 0 16 7 1   0 3 3 116 124 108 124 116 124 108 124 116   0 3 1 120 108 116   0 1 1 148   17 5   17 10   17 0   17 7 > isingsample_gibbs_int8
bytes 4 1 0 5 0   0 2 2 116 8 8 116   0 2 1 10 116   0 0 0   17 2   18 2 2 1 255 255 1 > isingsample_int8_start
bytes 4 0 0 3 1   0 2 2 8 124 124 116   0 2 1 120 108   0 1 1 148 > isingsample_nan_diagonal
# Model inputs (see model_fuzz.cpp): 128 + module, n, nsamples, nsweeps,
# seed, then W, b and P1 one byte an entry.  Model bytes: 80 + 16v is the
# moderate value v (80 = 0, 88 = 0.5, 96 = 1, 64 = -1); 160 NaN, 162 Inf,
# 163 -Inf, 167 1e8, 177 1e30, 183 1e300.  P1 bytes: 4 = 0.5, 8 = 1,
# 200 NaN, 202 1.5.
bytes 128 3 0 0 0   80 96 64 160 80 88 64 88 80   88 64 96   4 4 4 > model_vorlane_nan
bytes 131 2 0 0 0   80 177 177 80   84 78   4 4                    > model_isingexact_tied_1e30
bytes 131 4 0 0 0   80 96 64 88 96 80 72 100 64 72 80 90 88 100 90 80   84 78 96 60   4 4 4 4 > model_isingexact_moderate
bytes 129 3 20 0 5   80 96 64 96 80 88 64 88 80   88 162 96   4 4 4 > model_quessit_inf_field
bytes 129 3 40 0 7   80 96 64 96 80 88 64 88 80   88 64 96   202 4 8 > model_quessit_p1_out
bytes 130 3 30 4 9   80 183 64 96 80 88 64 88 96   88 64 167   4 4 200 > model_brimmow_asymmetric_huge
bytes 130 12 47 8 11 $(for i in $(seq 144); do echo $((72 + i % 17)); done) $(seq 70 81) $(for i in $(seq 12); do echo $((i % 9)); done) > model_brimmow_kernels
bytes 129 12 47 0 13 $(for i in $(seq 144); do echo $((72 + i % 17)); done) $(seq 70 81) $(for i in $(seq 12); do echo $((1 + i % 7)); done) > model_quessit_kernels
