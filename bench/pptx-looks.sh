#!/bin/sh
# How alike imported slides look to another program's rendering of the same
# PowerPoint files: every corpus file is imported into a deck folder and each
# slide page drawn by headless Chromium; LibreOffice Impress converts the same
# file to PDF and pdftoppm draws its pages. pptx-looks.mjs prints the
# structural similarity of each slide and the distribution. A measure to find
# what to mend, not a goal: it never fails on a figure.
#
# The other program's pictures are kept under build/pptx-looks/theirs and
# made again only for files newer than them; ours are made fresh every run.
# Side-by-side pictures (ours left): build/pptx-looks/pictures/<file>-<slide>.png
set -eu
cd "$(dirname "$0")/.."
helper=build/bench/pptx_decks
[ -x "$helper" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
corpus=${OVRA_PPTX_CORPUS:-../shared/corpus/pptx}
[ -d "$corpus" ] || { echo "bench: no corpus at $corpus"; exit 1; }

# The comparison program is the benchmark's own need, not the product's.
for p in libreoffice-impress poppler-utils; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "bench: installing $p"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done

out=${OVRA_LOOKS_OUT:-build/pptx-looks}
mkdir -p "$out/theirs" "$out/pdf"
rm -rf "$out/ours" "$out/pictures"
mkdir -p "$out/ours"
"$helper" "$out/ours" "$corpus"/*.pptx | grep -v ' ok$' | sed 's/^/not imported: /' || true

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
stale=""
for f in "$corpus"/*.pptx; do
  stem=$(basename "$f" .pptx)
  [ -d "$out/ours/$stem" ] || continue
  [ "$out/pdf/$stem.pdf" -nt "$f" ] || stale="$stale $f"
done
if [ -n "$stale" ]; then
  # One process for every file; its own profile so no user setting leaks in.
  # shellcheck disable=SC2086
  soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir "$out/pdf" $stale >/dev/null 2>&1 || true
  for f in $stale; do
    stem=$(basename "$f" .pptx)
    # A file the batch left behind gets a process of its own.
    [ "$out/pdf/$stem.pdf" -nt "$f" ] ||
      soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir "$out/pdf" "$f" >/dev/null 2>&1 || true
    rm -f "$out/theirs/$stem"-[0-9]*.png
    if [ -f "$out/pdf/$stem.pdf" ]; then
      pdftoppm -png -scale-to-x 960 -scale-to-y -1 "$out/pdf/$stem.pdf" "$out/theirs/$stem"
    fi
  done
fi
echo "load: $(uptime)"
nice node bench/pptx-looks.mjs "$out/ours" "$out/theirs" "$out/pictures"
