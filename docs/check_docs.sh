#!/usr/bin/env bash
# The documents as a reader meets them: the README shows the client program that the
# zizuza_client entry builds and runs (examples/client/main.cpp, whole and unchanged) and pieces of
# the example client that its entry runs (each word for word), no
# Markdown file of the project has a line longer than 200 characters, and every commit the README,
# the benchmark documents and docs/ cite (a hexadecimal word of 7 to 40 digits and letters, not
# after a point) is in the history, when the source folder is a checkout with its whole history.
#
# Usage: check_docs.sh SOURCE_DIR
set -u
top=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The README's C++ blocks: the first is the client program, every later one a piece of the example
# client, word for word.
blocks=$(mktemp -d)
trap 'rm -rf "$blocks"' EXIT
awk -v folder="$blocks" '/^```cpp$/ {inside = 1; ++n; next} /^```$/ {inside = 0} inside {print > (folder "/" n)}' \
  "$top/README.md"
if [ "$(cat "$blocks/1" 2>/dev/null)" != "$(cat "$top/examples/client/main.cpp")" ]; then
  fail "the README's client program differs from examples/client/main.cpp:"
  diff "$blocks/1" "$top/examples/client/main.cpp"
fi
example=$(cat "$top/examples/zizuza_example.cpp")
for block in "$blocks"/*; do
  [ "$(basename "$block")" = 1 ] && continue
  [[ $example == *"$(cat "$block")"* ]] ||
    fail "README block $(basename "$block") is not a piece of examples/zizuza_example.cpp: $(head -n 1 "$block")"
done

while IFS= read -r -d '' file; do
  awk -v name="${file#"$top"/}" 'length > 200 {printf "FAIL: %s:%d has %d characters\n", name, FNR, length; bad = 1}
    END {exit bad}' "$file" || failures=$((failures + 1))
done < <(find "$top" -name '*.md' -not -path "$top/build*" -not -path '*/.git/*' -print0)

if git -C "$top" rev-parse --git-dir >/dev/null 2>&1 &&
  [ "$(git -C "$top" rev-parse --is-shallow-repository)" = false ]; then
  for file in "$top/README.md" "$top"/benchmarks/*.md "$top"/docs/*.md; do
    for commit in $(grep -ohP '(?<![\w.])[0-9a-f]{7,40}\b' "$file" | grep '[a-f]' | grep '[0-9]' | sort -u); do
      git -C "$top" cat-file -e "$commit^{commit}" 2>/dev/null ||
        fail "${file#"$top"/} cites commit $commit, which is not in the history"
    done
  done
fi

[ "$failures" -eq 0 ] || exit 1
echo "the README shows the client program and pieces of the example client, no Markdown line exceeds 200 characters" \
  "and every cited commit exists"
