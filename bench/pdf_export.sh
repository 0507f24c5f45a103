#!/bin/sh
# The host's passes over an exported PDF of 200 pages and 40 MB, made with
# the PDF library: the presentation features and the properties stamp, each
# from bytes in memory, beside `qpdf in.pdf out.pdf` of the same file in the
# same run (the floor), and the crossing of the file's bytes as a number
# list (the argument decoded, the answer written). Prints every run, the
# medians, the ratios to the floor and each pass's peak memory; never fails
# on a slow figure.
set -eu
cd "$(dirname "$0")/.."
passes=build/bench/pdf_passes
[ -x "$passes" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
command -v qpdf >/dev/null || { echo "bench: qpdf is missing (scripts/setup.sh)"; exit 1; }
work=$(mktemp -d /tmp/ovra-bench-pdf-XXXXXX)
trap 'rm -rf "$work"' EXIT
runs=${OVRA_BENCH_RUNS:-5}

"$passes" --make 200 41943040 "$work/in.pdf"
echo "file: $(wc -c <"$work/in.pdf") bytes, $(qpdf --show-npages "$work/in.pdf") pages; load: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: >"$work/qpdf"
: >"$work/qpdf.mem"
for pass in presentation stamp crossing; do : >"$work/$pass"; : >"$work/$pass.mem"; done
k=0
while [ $k -lt "$runs" ]; do
  t0=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/qpdf.kib" qpdf "$work/in.pdf" "$work/out.pdf"
    echo $(($(cat "$work/qpdf.kib") / 1024)) >>"$work/qpdf.mem"
  else
    qpdf "$work/in.pdf" "$work/out.pdf"
  fi
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000)) >>"$work/qpdf"
  for pass in presentation stamp crossing; do
    line=$("$passes" "$pass" "$work/in.pdf")
    echo "run $((k + 1)): $line"
    echo "$line" | awk '{print $2}' >>"$work/$pass"
    echo "$line" | awk '{print $5}' >>"$work/$pass.mem"
  done
  echo "run $((k + 1)): qpdf in.pdf out.pdf $(tail -n 1 "$work/qpdf") ms"
  k=$((k + 1))
done
floor=$(median "$work/qpdf")
echo "qpdf in.pdf out.pdf (floor): ${floor} ms (median of $runs), peak $(median "$work/qpdf.mem") MiB"
for pass in presentation stamp; do
  ms=$(median "$work/$pass")
  echo "$pass: ${ms} ms (median of $runs), peak $(median "$work/$pass.mem") MiB"
  awk -v a="$ms" -v b="$floor" -v p="$pass" 'BEGIN { if (b > 0) printf "%s ratio to the floor: %.2f (goal 1.5 or less)\n", p, a / b; else print p " ratio: n/a" }'
done
echo "crossing as a number list: $(median "$work/crossing") ms (median of $runs), peak $(median "$work/crossing.mem") MiB"
