#!/usr/bin/env bash
# Fails unless the library's dynamic symbol table holds the exported interface alone: every
# defined symbol is a member of a class or a function that the header marks ZIZUZA_API (all in
# namespace Zizuza), every such name is there, and the soname is the one given.
#
# Usage: check_exported_symbols.sh LIBRARY HEADER SONAME
set -eu
library=$1
header=$2
soname=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The marked names: "class ZIZUZA_API ApiItem" and "ZIZUZA_API bool apiMode_Shared_start(".
# A class with an empty body (a handle array of one handle type) has no symbol of its own.
sed -n 's/^class ZIZUZA_API \([A-Za-z_0-9]*\).*/\1/p' "$header" | sort -u >"$work/classes"
awk '/^class ZIZUZA_API / { name = $3; getline opening; getline closing; if (opening == "{" && closing == "};") print name }' \
  "$header" | sort -u >"$work/empty_classes"
sed -n 's/^ZIZUZA_API [^(]*[^A-Za-z_0-9(]\([A-Za-z_0-9]*\)(.*/\1/p' "$header" | sort -u >"$work/functions"
if [ ! -s "$work/classes" ] || [ ! -s "$work/functions" ]; then
  echo "FAIL: no marked class or function found in $header"
  exit 1
fi

# Demangled names of the defined dynamic symbols, without the linker's own section bounds.
nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | grep -v -x -E '__bss_start|_edata|_end|_init|_fini' |
  sort -u >"$work/exported" || true
{
  sed 's/.*/^Zizuza::&(::|<)/' "$work/classes"
  sed 's/.*/^Zizuza::&\\(/' "$work/functions"
} >"$work/interface"
grep -v -E -f "$work/interface" "$work/exported" >"$work/internal" || true

failures=0
if [ -s "$work/internal" ]; then
  failures=1
  echo "FAIL: $(wc -l <"$work/internal") of $(wc -l <"$work/exported") exported symbols are not of the interface:" \
    "$(grep -c ' juce::\|^juce::' "$work/internal" || true) of the GUI toolkit," \
    "$(grep -c -v '::' "$work/internal" || true) in the global namespace"
  # Every function of the global namespace, which a client's function of the same name would
  # replace, and a few of the others.
  grep -v '::' "$work/internal" | sed 's/.*/exports &, not of the interface/'
  grep '::' "$work/internal" | head -n 20 | sed 's/.*/exports &, not of the interface/'
fi
while read -r name; do
  if ! grep -q -E "^Zizuza::$name(::|<|\\()" "$work/exported"; then
    failures=1
    echo "FAIL: Zizuza::$name, marked ZIZUZA_API in the header, is not exported"
  fi
done < <(cat "$work/classes" "$work/functions" | grep -v -x -F -f "$work/empty_classes")
actual_soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$actual_soname" != "$soname" ]; then
  failures=1
  echo "FAIL: the soname is '$actual_soname', not $soname"
fi
[ "$failures" -eq 0 ] || exit 1
echo "$library exports $(wc -l <"$work/exported") symbols, all of the interface's" \
  "$(wc -l <"$work/classes") classes and $(wc -l <"$work/functions") functions, as $soname"
