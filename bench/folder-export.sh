#!/bin/sh
# Save to a folder of a 100 MB deck (100 slides, 100 pictures of 1 MiB),
# opened as a package and as a folder, beside `unzip -q -d` of the package
# and `cp -r` of the folder into an empty folder, and the narration export
# of a 100 MiB track beside `cp` of the track, all in the same run. The
# track goes to a new file, which is written straight in as `cp` writes (a
# file already there would be replaced through a flushed temporary file);
# `cp` followed by `sync` of the copy is printed too. Prints every run,
# the medians, the ratios and the peak memory; never fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
run=build/bench/folder_export
[ -x "$run" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
runs=${OVRA_BENCH_RUNS:-5}
work=$(mktemp -d /tmp/ovra-bench-folder-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$run" make "$work" || { echo "bench: could not write the decks"; exit 1; }
(cd "$work/deck" && printf 'application/vnd.ovraoffice.deck' >mimetype && zip -q -X -0 ../deck.ovdk mimetype &&
  rm mimetype && zip -q -X -r ../deck.ovdk .)
echo "deck: $(du -sm "$work/deck" | cut -f1) MB as a folder, $(($(wc -c <"$work/deck.ovdk") / 1048576)) MiB as a package;" \
  "track $(($(wc -c <"$work/talk/audio/track.webm") / 1048576)) MiB; load: $(cut -d' ' -f1-3 /proc/loadavg)"

ms() { t1=$(date +%s%N); echo $(((t1 - $1) / 1000000)); }
median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak() { /usr/bin/time -f %M -o "$work/kib" "$@" && echo $(($(cat "$work/kib") / 1024)); }
fresh() { rm -rf "$work/out" "$work/out.wav"; sync "$work"; mkdir "$work/out"; }
for f in package folder unzip cp narration copy copysync; do : >"$work/$f"; : >"$work/$f.mem"; done
# Once over everything first, so every run reads from the page cache.
fresh; "$run" folder "$work/deck.ovdk" "$work/out" >/dev/null; fresh; cp -r "$work/deck/." "$work/out"; fresh
cat "$work/talk/audio/track.webm" >/dev/null
k=1
while [ $k -le "$runs" ]; do
  fresh
  line=$("$run" folder "$work/deck.ovdk" "$work/out")
  echo "$line" | awk '{print $1}' >>"$work/package"; echo "$line" | awk '{print $7}' >>"$work/package.mem"
  echo "run $k: export_to_folder of the package: $line"
  fresh
  line=$("$run" folder "$work/deck" "$work/out")
  echo "$line" | awk '{print $1}' >>"$work/folder"; echo "$line" | awk '{print $7}' >>"$work/folder.mem"
  echo "run $k: export_to_folder of the folder: $line"
  fresh
  t0=$(date +%s%N); mem=$(peak unzip -q -d "$work/out" "$work/deck.ovdk"); ms "$t0" >>"$work/unzip"; echo "$mem" >>"$work/unzip.mem"
  echo "run $k: unzip -q -d: $(tail -n 1 "$work/unzip") ms, peak $mem MiB"
  fresh
  t0=$(date +%s%N); mem=$(peak cp -r "$work/deck/." "$work/out"); ms "$t0" >>"$work/cp"; echo "$mem" >>"$work/cp.mem"
  echo "run $k: cp -r: $(tail -n 1 "$work/cp") ms, peak $mem MiB"
  fresh
  line=$("$run" narration "$work/talk" "$work/out.wav")
  echo "$line" | awk '{print $1}' >>"$work/narration"; echo "$line" | awk '{print $7}' >>"$work/narration.mem"
  echo "run $k: export_narration: $line"
  fresh
  t0=$(date +%s%N); cp "$work/talk/audio/track.webm" "$work/out.wav"; ms "$t0" >>"$work/copy"
  fresh
  t0=$(date +%s%N); cp "$work/talk/audio/track.webm" "$work/out.wav"; sync "$work/out.wav"; ms "$t0" >>"$work/copysync"
  echo "run $k: cp of the track: $(tail -n 1 "$work/copy") ms; cp and sync of the copy: $(tail -n 1 "$work/copysync") ms"
  k=$((k + 1))
done
ratio() { awk -v a="$1" -v b="$2" -v w="$3" 'BEGIN { if (b > 0) printf "  ratio to %s: %.2f (goal 1.3 or less)\n", w, a / b; else print "  ratio: n/a" }'; }
echo "medians of $runs runs; load now: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "export_to_folder of the package: $(median "$work/package") ms, peak $(median "$work/package.mem") MiB (the deck held in memory)"
echo "unzip -q -d (floor): $(median "$work/unzip") ms, peak $(median "$work/unzip.mem") MiB"
ratio "$(median "$work/package")" "$(median "$work/unzip")" "unzip -q -d"
echo "export_to_folder of the folder: $(median "$work/folder") ms, peak $(median "$work/folder.mem") MiB"
echo "cp -r (floor): $(median "$work/cp") ms, peak $(median "$work/cp.mem") MiB"
ratio "$(median "$work/folder")" "$(median "$work/cp")" "cp -r"
echo "export_narration: $(median "$work/narration") ms, peak $(median "$work/narration.mem") MiB"
echo "cp (floor): $(median "$work/copy") ms; cp and sync of the copy: $(median "$work/copysync") ms"
ratio "$(median "$work/narration")" "$(median "$work/copy")" "cp"
ratio "$(median "$work/narration")" "$(median "$work/copysync")" "cp and sync"
