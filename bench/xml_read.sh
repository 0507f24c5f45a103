#!/bin/sh
# The XML reader over a generated 128 MiB slide part, every event and every
# attribute walked, beside "unzip -p" of the same part from a package, in
# the same run. Prints medians and their ratio; never fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
walk=build/bench/xml_walk
[ -x "$walk" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
work=$(mktemp -d /tmp/ovra-bench-xml-XXXXXX)
trap 'rm -rf "$work"' EXIT
runs=${OVRA_BENCH_RUNS:-5}

mkdir -p "$work/ppt/slides"
"$walk" --make 134217728 "$work/ppt/slides/slide1.xml"
(cd "$work" && zip -q pkg.pptx ppt/slides/slide1.xml)

: >"$work/walk"
: >"$work/unzip"
k=0
while [ $k -lt "$runs" ]; do
  "$walk" "$work/ppt/slides/slide1.xml" >>"$work/walk"
  t0=$(date +%s%N)
  unzip -p "$work/pkg.pptx" ppt/slides/slide1.xml >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000)) >>"$work/unzip"
  k=$((k + 1))
done
walk_ms=$(awk '{print $2}' "$work/walk" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
unzip_ms=$(sort -n "$work/unzip" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "part: 128 MiB, $(awk 'NR==1 {print $4}' "$work/walk") events, $(awk 'NR==1 {print $6}' "$work/walk") attributes"
echo "xml reader, every event and attribute: ${walk_ms} ms (median of $runs)"
echo "unzip -p of the part (floor): ${unzip_ms} ms (median of $runs)"
awk -v a="$walk_ms" -v b="$unzip_ms" 'BEGIN { if (b > 0) printf "ratio: %.2f\n", a / b; else print "ratio: n/a" }'
