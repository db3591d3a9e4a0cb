#pragma once
// A table of one 32-bit word per triangle that, once filled, keeps its words only where no rule
// gives them: words that start at a value and grow by one step (the same step, 0 included) are
// answered from the first word and the step. A mesh of one material has the same material word at
// every triangle, and one whose records all take the same room has references a step apart, so
// that such a mesh keeps neither table (8 bytes a triangle) while the emitter tables it may make
// later read the same words. A single word is a rule too (step 0): kept, it would cost a block of
// its own, and a one-triangle mesh has two such tables.
//
// The words wrap as uint32_t does, so a falling run (a step past 2^31) is a rule too.

#include <cstddef>
#include <cstdint>
#include <vector>

class SteppedWords
{
public:
    // Filled in place (push_back, resize and writes through values) until settle; cleared, it
    // can be filled again.
    std::vector<uint32_t> values;

    // Lets the words go when a step gives them all; a table that keeps them stays as it is.
    void settle()
    {
        if (isStepped() || values.empty())
            return;
        const uint32_t first = values[0], step = values.size() > 1 ? values[1] - values[0] : 0;
        uint32_t expected = first;
        for (uint32_t word : values)
        {
            if (word != expected)
                return;
            expected += step;
        }
        firstWord = first;
        wordStep = step;
        steppedCount = values.size();
        std::vector<uint32_t>().swap(values);
    }

    size_t size() const { return isStepped() ? steppedCount : values.size(); }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t index) const { return isStepped() ? firstWord + uint32_t(index) * wordStep : values[index]; }
    // The bytes the words take: none when a step gives them.
    size_t keptBytes() const { return values.capacity() * sizeof(uint32_t); }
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
        values.clear();
        steppedCount = 0;
    }
    void reserve(size_t words) { values.reserve(words); }
    void push_back(uint32_t word) { values.push_back(word); }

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
    uint32_t firstWord = 0, wordStep = 0;
    // The words the rule gives; 0 while the words are kept (a settled empty table keeps none).
    size_t steppedCount = 0;
};
