#!/usr/bin/env bash
# The documents as a reader meets them: the README shows the client program that the
# zizuza_client entry builds and runs (examples/client/main.cpp, whole and unchanged), and no
# Markdown file of the project has a line longer than 200 characters.
#
# Usage: check_docs.sh SOURCE_DIR
set -u
top=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

shown=$(awk '/^```cpp$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$top/README.md")
if [ "$shown" != "$(cat "$top/examples/client/main.cpp")" ]; then
  fail "the README's client program differs from examples/client/main.cpp:"
  diff <(printf '%s\n' "$shown") "$top/examples/client/main.cpp"
fi

while IFS= read -r -d '' file; do
  awk -v name="${file#"$top"/}" 'length > 200 {printf "FAIL: %s:%d has %d characters\n", name, FNR, length; bad = 1}
    END {exit bad}' "$file" || failures=$((failures + 1))
done < <(find "$top" -name '*.md' -not -path "$top/build*" -not -path '*/.git/*' -print0)

[ "$failures" -eq 0 ] || exit 1
echo "the README shows the client program and no Markdown line exceeds 200 characters"
