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
// words sit behind one pointer, which shares its room with the rule (a table holds one or the
// other), in two 32-bit words: a table is 12 bytes, 4-byte aligned, where a vector of its own
// beside the rule would take 40 and an aligned pointer would pad it to 16, and a mesh of a scene
// of many holds four tables side by side. A table holds at most 2^32 - 1 words, as a mesh's
// 32-bit triangle count gives them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class SteppedWords
{
public:
    SteppedWords() { setHeld(nullptr); }
    SteppedWords(const SteppedWords&) = delete;
    SteppedWords& operator=(const SteppedWords&) = delete;
    ~SteppedWords()
    {
        if (!isStepped())
            releaseHeld();
    }

    // The kept words, filled in place (push_back, resize and writes through them) until settle;
    // made when first asked for (a table of a rule lets the rule go first). Cleared, the table
    // can be filled again.
    std::vector<uint32_t>& values()
    {
        if (isStepped())
            dropWords();
        if (!held())
            setHeld(new std::vector<uint32_t>());
        return *held();
    }

    // Lets the words go when a step gives them all, or none are kept; a table that keeps them
    // stays as it is.
    void settle()
    {
        if (isStepped() || !held())
            return;
        if (held()->empty())
        {
            releaseHeld();
            return;
        }
        const std::vector<uint32_t>& words = *held();
        if (words.size() > UINT32_MAX)
            return;
        const uint32_t first = words[0], step = words.size() > 1 ? words[1] - words[0] : 0;
        uint32_t expected = first;
        for (uint32_t word : words)
        {
            if (word != expected)
                return;
            expected += step;
        }
        const uint32_t count = uint32_t(words.size());
        releaseHeld();
        parts[0] = first;
        parts[1] = step;
        steppedCount = count;
    }
    // Lets the kept words go with their room, leaving an empty table.
    void dropWords()
    {
        if (!isStepped())
            releaseHeld();
        steppedCount = 0;
        setHeld(nullptr);
    }

    size_t size() const { return isStepped() ? steppedCount : held() ? held()->size() : 0; }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t index) const
    {
        return isStepped() ? parts[0] + uint32_t(index) * parts[1] : (*held())[index];
    }
    // The bytes the words take: none when a step gives them.
    size_t keptBytes() const { return !isStepped() && held() ? held()->capacity() * sizeof(uint32_t) : 0; }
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
        if (isStepped())
            dropWords();
        else if (held())
            held()->clear();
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
    // The rule (first word, step) while steppedCount is not 0, the kept words' pointer (or null)
    // otherwise.
    uint32_t parts[2];
    // The words the rule gives; 0 while the words are kept (a settled empty table keeps none).
    uint32_t steppedCount = 0;

    // Only while the words are kept.
    std::vector<uint32_t>* held() const
    {
        std::vector<uint32_t>* words;
        std::memcpy(&words, parts, sizeof words);
        return words;
    }
    void setHeld(std::vector<uint32_t>* words) { std::memcpy(parts, &words, sizeof words); }
    void releaseHeld()
    {
        delete held();
        setHeld(nullptr);
    }
};
