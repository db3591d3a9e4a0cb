// The log window's refresh on the message thread with a full buffer (5000 lines) while a thread
// logs 1,000 lines a second, beside a bare toolkit code editor that appends the same lines and
// drops as many from the top. Every 250 ms (the window's refresh interval) both bring their view
// up to the buffer, and both are painted once, as a display would, in the same run; the refresh
// should stay within twice the bare editor's time. Without a display: the components are painted
// into images.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "app/ZizuzaApp.h"
#include "base/Log.h"
#include "ui/windows/LogWindow.h"

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The buffer's last `count` lines, with their line ends.
juce::String lastLines(const juce::String& text, int count)
{
    int at = text.length();
    for (int found = 0; found < count && at > 0; ++found)
        at = text.substring(0, at).lastIndexOfChar('\n');
    return at <= 0 ? text : text.substring(at + 1);
}

struct Figures
{
    std::vector<double> ours;
    std::vector<double> bare;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    std::string error;
    if (!zizuzaApp().start("log window bench", error))
    {
        std::fprintf(stderr, "start failed: %s\n", error.c_str());
        return 1;
    }
    {
        for (int i = 0; i < 5000; ++i)
            Log::info("filling line %d of the buffer before the measurement starts", i);
        juce::LogComponent window;
        window.stopTimer();
        window.refresh();

        juce::CodeDocument bareDocument;
        juce::CodeEditorComponent bare(bareDocument, nullptr);
        bare.setSize(window.editor().getWidth(), window.editor().getHeight());
        bare.setFont(window.editor().getFont());
        juce::String text;
        int lastCount = 0;
        Log::memoryLogTextAndCount(text, lastCount);
        bareDocument.replaceAllContent(text);
        bareDocument.getUndoManager().clearUndoHistory();

        std::atomic<bool> logging{true};
        std::thread writer([&logging] {
            auto next = Clock::now();
            for (int i = 0; logging.load(); ++i)
            {
                Log::info("line %d from the logging thread, with a few words like a real line has", i);
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });

        Figures figures;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
            int count = 0;
            Log::memoryLogTextAndCount(text, count);
            const int added = count - lastCount;
            lastCount = count;
            const juce::String fresh = lastLines(text, added);

            auto start = Clock::now();
            window.refresh();
            window.editor().createComponentSnapshot(window.editor().getLocalBounds());
            figures.ours.push_back(millisecondsSince(start));

            start = Clock::now();
            bareDocument.insertText(juce::CodeDocument::Position(bareDocument, bareDocument.getNumCharacters()),
                                    "\n" + fresh);
            bareDocument.deleteSection(0, juce::CodeDocument::Position(bareDocument, added, 0).getPosition());
            bareDocument.getUndoManager().clearUndoHistory();
            bare.scrollToLine(bareDocument.getNumLines());
            bare.createComponentSnapshot(bare.getLocalBounds());
            figures.bare.push_back(millisecondsSince(start));
        }
        logging = false;
        writer.join();

        std::printf("log window refresh, full buffer of 5000 lines, 1000 lines/s, %zu refreshes of 250 ms\n",
                    figures.ours.size());
        std::printf("| view | median ms | mean ms |\n|---|---|---|\n");
        std::printf("| log window (refresh + paint) | %.2f | %.2f |\n", median(figures.ours), mean(figures.ours));
        std::printf("| bare code editor (append, drop, paint) | %.2f | %.2f |\n", median(figures.bare),
                    mean(figures.bare));
        std::printf("ratio of the medians: %.2f\n", median(figures.ours) / std::max(1e-9, median(figures.bare)));
    }
    zizuzaApp().stop();
    return 0;
}
