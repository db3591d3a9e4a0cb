#pragma once
// A table of one 32-bit word per triangle that, once filled, keeps its words only where no rule
// gives them: words that start at a value and grow by one step (the same step, 0 included) are
// answered from the first word and the step. A mesh of one material has the same material word at
// every triangle, and one whose records all take the same room has references a step apart, so
// that such a mesh keeps neither table (8 bytes a triangle) while the emitter tables it may make
// later read the same words. A single word is a rule too (step 0): kept, it would cost a block of
// its own, and a one-triangle mesh has two such tables.
//
// The words wrap as uint32_t does, so a falling run (a step past 2^31) is a rule too. The kept
// words sit behind one pointer: a table of a rule is 24 bytes, where a vector of its own beside
// the rule would take 40, and a mesh of a scene of many holds four tables.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SteppedWords
{
public:
    SteppedWords() = default;
    SteppedWords(const SteppedWords&) = delete;
    SteppedWords& operator=(const SteppedWords&) = delete;

    // The kept words, filled in place (push_back, resize and writes through them) until settle;
    // made when first asked for. Cleared, the table can be filled again.
    std::vector<uint32_t>& values()
    {
        if (!held)
            held = std::make_unique<std::vector<uint32_t>>();
        return *held;
    }

    // Lets the words go when a step gives them all, or none are kept; a table that keeps them
    // stays as it is.
    void settle()
    {
        if (isStepped() || !held)
            return;
        if (held->empty())
        {
            held.reset();
            return;
        }
        const std::vector<uint32_t>& words = *held;
        const uint32_t first = words[0], step = words.size() > 1 ? words[1] - words[0] : 0;
        uint32_t expected = first;
        for (uint32_t word : words)
        {
            if (word != expected)
                return;
            expected += step;
        }
        firstWord = first;
        wordStep = step;
        steppedCount = words.size();
        held.reset();
    }
    // Lets the kept words go with their room, leaving an empty table.
    void dropWords()
    {
        held.reset();
        steppedCount = 0;
    }

    size_t size() const { return isStepped() ? steppedCount : held ? held->size() : 0; }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t index) const { return isStepped() ? firstWord + uint32_t(index) * wordStep : (*held)[index]; }
    // The bytes the words take: none when a step gives them.
    size_t keptBytes() const { return held ? held->capacity() * sizeof(uint32_t) : 0; }
    bool isStepped() const { return steppedCount != 0; }

    std::vector<uint32_t> allWords() const
    {
        std::vector<uint32_t> words(size());
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (*this)[i];
        return words;
    }

    void clear()
    {
        if (held)
            held->clear();
        steppedCount = 0;
    }
    void reserve(size_t words) { values().reserve(words); }
    void push_back(uint32_t word) { values().push_back(word); }

    friend bool operator==(const SteppedWords& a, const SteppedWords& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    friend bool operator!=(const SteppedWords& a, const SteppedWords& b) { return !(a == b); }

private:
    std::unique_ptr<std::vector<uint32_t>> held;
    uint32_t firstWord = 0, wordStep = 0;
    // The words the rule gives; 0 while the words are kept (a settled empty table keeps none).
    size_t steppedCount = 0;
};
