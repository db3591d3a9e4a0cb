#!/usr/bin/env bash
# Unpacks the source of the image library the build links (Debian's freeimage source package,
# with Debian's patches) into FOLDER, for the fuzz build, which compiles it with the readers so
# that the fuzzer follows its coverage and the address checks watch its reads and writes. The
# source entries are made from the machine's own package sources, in a list of their own: the
# system's lists stay as they are. Nothing happens when FOLDER already holds the source.
set -euo pipefail
folder=$1
if [ -f "$folder/Source/FreeImage.h" ]; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts"
# deb822 files: each stanza's types become source types; one-line lists: each deb line a deb-src one.
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" > "$work/parts/$(basename "$sources")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$work/parts/lines.list"
fi
apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts" -o Dir::State::Lists="$work/lists")
apt-get "${apt[@]}" update > "$work/update.log" 2>&1
(cd "$work" && apt-get "${apt[@]}" source --download-only freeimage > "$work/source.log" 2>&1)
dsc=$(ls "$work"/freeimage_*.dsc)
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
dpkg-source --no-copy -x "$dsc" "$folder" > /dev/null 2>&1
echo "image library source in $folder"
