#!/usr/bin/env bash
# Renders the README pictures of the redline PDF: the first body page and the first appendix
# page of the redline of examples/alt.txt against examples/neu.txt.
#
#   scripts/render-docs-pages.sh [BUILD_DIR]     (default: build)
#
# Needs a built `paraloom` in BUILD_DIR/bin and poppler-utils (pdftotext, pdftoppm).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build}"
paraloom="$build/bin/paraloom"
images="$repo/docs/images"
dpi="${DPI:-110}"

if [ ! -x "$paraloom" ]; then
  echo "render-docs-pages: $paraloom not found; build the project first" >&2
  exit 1
fi
for tool in pdftotext pdftoppm; do
  command -v "$tool" >/dev/null || { echo "render-docs-pages: $tool missing (poppler-utils)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$paraloom" "$repo/examples/alt.txt" "$repo/examples/neu.txt" --pdf -o "$work" >/dev/null
pdf="$(find "$work" -maxdepth 1 -name '*.pdf' -print -quit)"
[ -n "$pdf" ] || { echo "render-docs-pages: no PDF was written" >&2; exit 1; }

# The appendix starts on the first page that carries its heading.
pages="$(pdftotext -enc UTF-8 "$pdf" - | tr -d '\n' | tr '\f' '\n')"
appendix_page="$(printf '%s\n' "$pages" | grep -n -m1 'Angaben zur Prüfung' | cut -d: -f1)"
[ -n "$appendix_page" ] || { echo "render-docs-pages: appendix not found" >&2; exit 1; }

mkdir -p "$images"
pdftoppm -r "$dpi" -f 1 -l 1 -singlefile -png "$pdf" "$images/redline-body"
pdftoppm -r "$dpi" -f "$appendix_page" -l "$appendix_page" -singlefile -png "$pdf" \
  "$images/redline-appendix"
echo "render-docs-pages: wrote $images/redline-body.png and $images/redline-appendix.png"
