# shellcheck shell=bash
# Helpers of the benchmark scripts (sourced). Times are wall times in microseconds, taken with
# bash's own clock around the command, so that no helper process is timed along.

# One run of a command, with no input and its output dropped; prints its wall time. Fails when
# the command fails.
bench_run_us() {
  local start end
  start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null 2>&1 || return 1
  end=$EPOCHREALTIME
  echo $((10#${end/./} - 10#${start/./}))
}

# Of the numbers in FILE (one a line): "MEDIAN SPREAD COUNT", the spread being the standard
# deviation over the mean in per cent.
bench_stats() {
  sort -g "$1" | awk '
    { v[NR] = $1; sum += $1 }
    END {
      if (NR == 0) { print "0 0 0"; exit }
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      mean = sum / NR
      for (i = 1; i <= NR; i++) { ss += (v[i] - mean) ^ 2 }
      sd = NR > 1 ? sqrt(ss / (NR - 1)) : 0
      spread = mean > 0 ? 100 * sd / mean : 0
      printf "%.6g %.2f %d\n", median, spread, NR
    }'
}

# The values of column COLUMN (a header name such as real_time or port_cycles) of the rows of
# benchmark NAME in a Google Benchmark CSV report, one a line. Only the repetitions, not the
# aggregates the library adds.
bench_csv_column() { # CSV NAME COLUMN
  awk -F, -v name="\"$2\"" -v column="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); at[h] = i }; next }
    $1 == name { print $(at[column]) }' "$1"
}

# The benchmarks of a CSV report that failed, as "NAME: MESSAGE" lines.
bench_csv_errors() { # CSV
  awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); at[h] = i }; next }
    $(at["error_occurred"]) == "true" { print $1 ": " $(at["error_message"]) }' "$1"
}

# Arithmetic on figures: bench_calc 'a / b' a=1 b=2.
bench_calc() { # EXPRESSION [NAME=VALUE...]
  local expression="$1"
  shift
  local assignments=()
  for pair in "$@"; do assignments+=(-v "$pair"); done
  awk "${assignments[@]}" "BEGIN { printf \"%.6g\n\", ($expression) }"
}
