#!/bin/sh
# Whole-process benchmark of "--dump" on a package of 500 slides and about
# 50 MB of pictures, beside "unzip -p" of the same package as the floor.
# Prints both medians and their ratio; never fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
bin=build/ovradeck
[ -x "$bin" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
work=$(mktemp -d /tmp/ovra-bench-dump-XXXXXX)
trap 'rm -rf "$work"' EXIT

deck=$work/deck
mkdir -p "$deck/images"
{
  printf '{"title":"Benchmark deck","version":"1.0.0","slides":['
  i=1
  while [ $i -le 500 ]; do
    [ $i -gt 1 ] && printf ','
    printf '{"id":"s%07d","file":"s%07d.html","title":"Slide %d","notes":"Notes for slide %d\\nsecond line"}' $i $i $i $i
    i=$((i + 1))
  done
  printf ']}'
} >"$deck/manifest.json"
i=1
while [ $i -le 500 ]; do
  printf '<!DOCTYPE html><html><head><style>body{margin:0}</style></head><body><h1>Slide %d</h1><p>%s</p></body></html>\n' \
    $i "Some text on the slide that makes it a little longer than a heading alone." >"$deck/s$(printf %07d $i).html"
  i=$((i + 1))
done
i=1
while [ $i -le 50 ]; do
  head -c 1048576 /dev/urandom >"$deck/images/picture$i.png"
  i=$((i + 1))
done
(cd "$deck" && zip -q -r "$work/deck.ovdk" .)
size=$(stat -c %s "$work/deck.ovdk")

median() {
  # median of N runs of the command, in milliseconds
  runs=$1
  shift
  k=0
  : >"$work/times"
  while [ $k -lt "$runs" ]; do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000)) >>"$work/times"
    k=$((k + 1))
  done
  sort -n "$work/times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

dump_ms=$(median 7 "$bin" --dump "$work/deck.ovdk")
# Peak memory of one dump, beside the largest text entry it prints.
peak_kib=$(/usr/bin/time -f %M "$bin" --dump "$work/deck.ovdk" 2>&1 >/dev/null | tail -n 1)
largest_text=$(ls -l "$deck"/*.html "$deck/manifest.json" | awk '{ if ($5 > m) m = $5 } END { print m }')
unzip_ms=$(median 7 unzip -p "$work/deck.ovdk")
echo "package: $((size / 1048576)) MiB, 500 slides, 50 pictures"
echo "ovradeck --dump: ${dump_ms} ms (median of 7)"
echo "unzip -p (floor): ${unzip_ms} ms (median of 7)"
echo "peak memory of --dump: $((peak_kib / 1024)) MiB; largest text entry: ${largest_text} bytes (goal: under twice that plus 32 MiB)"
awk -v a="$dump_ms" -v b="$unzip_ms" 'BEGIN { if (b > 0) printf "ratio: %.2f\n", a / b; else print "ratio: n/a" }'
