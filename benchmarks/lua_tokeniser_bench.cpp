// The script pane re-tokenises the lines it shows on every edit and scroll, so the tokeniser
// must keep up with the toolkit's own Lua tokeniser, which knows no script header lines and
// no assert keyword. Both read the same 10,000 lines of real Lua: LuaJIT's own modules
// (libluajit-5.1-common), repeated.
#include "lua/editor/LuaSyntaxHighlighting.h"

#include <benchmark/benchmark.h>

#include <glob.h>

#include <string>
#include <vector>

namespace {

constexpr int lineCount = 10000;

juce::String luaSourceOfLines(int count)
{
    std::vector<juce::String> files;
    glob_t found{};
    if (glob("/usr/share/luajit*/jit/*.lua", 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            files.push_back(juce::File(found.gl_pathv[i]).loadFileAsString());
    globfree(&found);
    juce::StringArray lines;
    for (size_t file = 0; !files.empty() && lines.size() < count; file = (file + 1) % files.size())
    {
        lines.addLines(files[file]);
        lines.add("--@name header line " + juce::String(lines.size()));
    }
    lines.removeRange(count, lines.size() - count);
    return lines.joinIntoString("\n");
}

const juce::CodeDocument& sourceDocument()
{
    static juce::CodeDocument document;
    if (document.getNumLines() <= 1)
        document.replaceAllContent(luaSourceOfLines(lineCount));
    return document;
}

void tokeniseDocument(benchmark::State& state, juce::CodeTokeniser& tokeniser)
{
    const juce::CodeDocument& document = sourceDocument();
    if (document.getNumLines() < lineCount)
    {
        state.SkipWithError("no LuaJIT modules in /usr/share/luajit*/jit (libluajit-5.1-common)");
        return;
    }
    int64_t tokens = 0;
    for (auto _ : state)
    {
        juce::CodeDocument::Iterator source(document);
        while (!source.isEOF())
        {
            benchmark::DoNotOptimize(tokeniser.readNextToken(source));
            ++tokens;
        }
    }
    state.counters["lines"] = document.getNumLines();
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}

void luaSyntaxHighlighting(benchmark::State& state)
{
    LuaSyntaxHighlighting tokeniser;
    tokeniseDocument(state, tokeniser);
}
BENCHMARK(luaSyntaxHighlighting)->Unit(benchmark::kMillisecond);

void juceLuaTokeniser(benchmark::State& state)
{
    juce::LuaTokeniser tokeniser;
    tokeniseDocument(state, tokeniser);
}
BENCHMARK(juceLuaTokeniser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
