// The log window's refresh on the message thread with a full buffer (5000 lines) while a thread
// logs 1,000 lines a second, beside a bare toolkit code editor that appends the same lines and
// drops as many from the top. Every 250 ms (the window's refresh interval) both bring their view
// up to the buffer, and both are painted once, as a display would, in the same run; the refresh
// should stay within twice the bare editor's time. The window is measured without the prefix
// column (the default: nothing coloured) and with it (error lines coloured). Without a
// display: the components are painted into images.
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
#include "base/LogFlags.h"
#include "ui/windows/LogWindow.h"

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The buffer's last `count` lines.
juce::String lastLines(const juce::String& text, int count)
{
    const std::string bytes = text.toStdString();
    size_t at = bytes.size();
    for (int found = 0; found < count && at != std::string::npos && at > 0; ++found)
        at = bytes.rfind('\n', at - 1);
    if (at == std::string::npos || at == 0)
        return text;
    return juce::String::fromUTF8(bytes.data() + at + 1, int(bytes.size() - at - 1));
}

struct Figures
{
    std::vector<double> ours;
    std::vector<double> coloured;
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
        juce::LogComponent colouredWindow;
        for (juce::LogComponent* view : {&window, &colouredWindow})
        {
            view->stopTimer();
            view->refresh();
        }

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

            LogFlags::logPrefix = 1;
            start = Clock::now();
            colouredWindow.refresh();
            colouredWindow.editor().createComponentSnapshot(colouredWindow.editor().getLocalBounds());
            figures.coloured.push_back(millisecondsSince(start));
            LogFlags::logPrefix = 0;

            start = Clock::now();
            bareDocument.insertText(juce::CodeDocument::Position(bareDocument, bareDocument.getNumCharacters()),
                                    "\n" + fresh);
            bareDocument.deleteSection(0, juce::CodeDocument::Position(bareDocument, added, 0).getPosition());
            bareDocument.getUndoManager().clearUndoHistory();
            // The tail in view, a full page of it as the window shows.
            bare.scrollToLine(std::max(0, bareDocument.getNumLines() - bare.getNumLinesOnScreen()));
            bare.createComponentSnapshot(bare.getLocalBounds());
            figures.bare.push_back(millisecondsSince(start));
        }
        logging = false;
        writer.join();

        std::printf("log window refresh, full buffer of 5000 lines, 1000 lines/s, %zu refreshes of 250 ms\n",
                    figures.ours.size());
        std::printf("| view | median ms | mean ms |\n|---|---|---|\n");
        std::printf("| log window (refresh + paint) | %.2f | %.2f |\n", median(figures.ours), mean(figures.ours));
        std::printf("| log window with the prefix column, error lines coloured | %.2f | %.2f |\n",
                    median(figures.coloured), mean(figures.coloured));
        std::printf("| bare code editor (append, drop, paint) | %.2f | %.2f |\n", median(figures.bare),
                    mean(figures.bare));
        const double bareMedian = std::max(1e-9, median(figures.bare));
        std::printf("ratio of the medians to the bare editor: %.2f, with colouring %.2f\n", median(figures.ours) / bareMedian,
                    median(figures.coloured) / bareMedian);
    }
    zizuzaApp().stop();
    return 0;
}
