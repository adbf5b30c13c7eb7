#!/bin/sh
# Load + save of a 5,000-page PDF (one content stream per page, objects in object streams):
# the engine's pdf_roundtrip against qpdf and mutool clean on the same file.
# Usage: bench/load_save_bench.sh [BUILD_DIR]   (default: build; use a non-sanitizer build)
set -e
BUILD=${1:-build}
TOOL="$BUILD/tests/pdf_roundtrip"
[ -x "$TOOL" ] || { echo "no $TOOL: build the tests first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat > "$WORK/pages.ps" <<'PS'
%!PS
/Helvetica findfont 12 scalefont setfont
1 1 5000 { /i exch def 20 20 moveto (Page ) show i 10 string cvs show
  i 7 mod 0.1 mul 0.3 0.6 setrgbcolor 20 40 i 100 mod 2 add 60 rectfill showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -dDEVICEWIDTHPOINTS=200 -dDEVICEHEIGHTPOINTS=120 -dFIXEDMEDIA \
   -sDEVICE=pdfwrite -sOutputFile="$WORK/gs.pdf" "$WORK/pages.ps"
qpdf --object-streams=generate "$WORK/gs.pdf" "$WORK/in.pdf"
echo "input: $(qpdf --show-npages "$WORK/in.pdf") pages, $(wc -c < "$WORK/in.pdf") bytes"

# Best of three wall-clock runs, in seconds.
best() {
  b=""
  for run in 1 2 3; do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
engine=$(best "$TOOL" "$WORK/in.pdf" "$WORK/engine.pdf")
qpdf_t=$(best qpdf "$WORK/in.pdf" "$WORK/qpdf.pdf")
mutool_t=$(best mutool clean "$WORK/in.pdf" "$WORK/mutool.pdf")
qpdf --check "$WORK/engine.pdf" >/dev/null && echo "engine output passes qpdf --check"
echo "engine load+save: ${engine}s   qpdf: ${qpdf_t}s   mutool clean: ${mutool_t}s"
echo "ratio engine/qpdf:   $(echo "scale=3; $engine / $qpdf_t" | bc)"
echo "ratio engine/mutool: $(echo "scale=3; $engine / $mutool_t" | bc)"
