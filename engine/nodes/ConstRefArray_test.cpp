/*
 * Checks the ownership, memory layout and failure behaviour of the shared arrays. Pointer
 * comparisons show whether data was copied, taken over or shared, and distances from the record
 * show that copies live in a single block. Failure tests register a log callback that collects
 * lines in a global vector, then check both the empty or null result and the one line reported.
 * The remaining tests cover references held by several threads, the process-wide empty arrays and
 * the three kinds of text source.
 */
#include "nodes/ConstRefArray.h"

#include "base/Log.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Global because the callback is a plain function and cannot carry state. Tests that use it clear
// it first, so lines from an earlier test do not count.
std::vector<std::string> gArrayLogLines;
void recordArrayLogLine(const char* line) { gArrayLogLines.emplace_back(line); }

// Two calls must return the same record, with null data. The ASSERT leaves only this helper, not
// the calling test, but it does stop a null array from being dereferenced below.
template <typename T>
void expectSharedEmpty()
{
    const auto& empty = ConstRefArray<T>::sharedEmpty();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.get(), ConstRefArray<T>::sharedEmpty().get());
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->data(), nullptr);
}

} // namespace

TEST(ConstRefArray, CopiesCallerDataOnce)
{
    std::vector<Zizuza::Vec3<float>> source = {{1, 2, 3}, {4, 5, 6}};
    auto array = ConstRefArray<Zizuza::Vec3<float>>::copyOf(source.data(), source.size());
    ASSERT_TRUE(array);
    source[0].x = 99; // the caller's buffer is not shared
    EXPECT_EQ(array->size(), 2u);
    EXPECT_EQ(array->capacity(), 2u);
    EXPECT_NE(array->data(), source.data());
    EXPECT_EQ((*array)[0].x, 1.0f);
    EXPECT_EQ((*array)[1].z, 6.0f);
}

namespace {

// Where a copy's first element lies from the record, in bytes.
template <typename Record, typename Element>
std::ptrdiff_t elementDistance(const Record& record, const Element* first)
{
    return reinterpret_cast<const char*>(first) - reinterpret_cast<const char*>(&record);
}

// The distance must lie from the record's size up to, but not including, that size plus one
// alignment, which leaves room for rounding padding and nothing else. For unsigned char, with
// alignment 1, this means exactly the record's size.
template <typename T>
void expectElementsBehindTheRecord(const std::vector<T>& source)
{
    const auto array = ConstRefArray<T>::copyOf(source.data(), source.size());
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), source.size());
    // Compares raw bytes, so the element type needs no operator==.
    EXPECT_EQ(std::memcmp(array->data(), source.data(), source.size() * sizeof(T)), 0);
    const std::ptrdiff_t distance = elementDistance(*array, array->data());
    EXPECT_GE(distance, std::ptrdiff_t(sizeof(ConstRefArray<T>)));
    EXPECT_LT(distance, std::ptrdiff_t(sizeof(ConstRefArray<T>) + alignof(T)));
}

} // namespace

// A scene of millions of small meshes holds several copies of a few elements per mesh: each
// copy is one block, its elements (a text array's table and texts) right behind its record.
TEST(ConstRefArray, CopiesHoldTheirElementsInTheRecordsBlock)
{
    expectElementsBehindTheRecord(std::vector<Zizuza::Matrix<float>>{Zizuza::Matrix<float>::identity(), {}});
    expectElementsBehindTheRecord(std::vector<Zizuza::Vec3<float>>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    expectElementsBehindTheRecord(std::vector<unsigned char>{1, 2, 3});
    expectElementsBehindTheRecord(std::vector<int>{-1});

    const char* texts[] = {"first", nullptr, "third"};
    const auto textArray = copyStringArray(texts, 3);
    ASSERT_TRUE(textArray);
    const std::ptrdiff_t table = elementDistance(*textArray, textArray->data());
    EXPECT_GE(table, std::ptrdiff_t(sizeof(ConstRefArray<const char*>)));
    EXPECT_LT(table, std::ptrdiff_t(sizeof(ConstRefArray<const char*>) + alignof(const char*)));
    // The first text starts right after the table of three pointers. The null entry has a slot in
    // the table but no text bytes.
    EXPECT_EQ(elementDistance(*textArray, (*textArray)[0]), table + std::ptrdiff_t(3 * sizeof(const char*)));
    EXPECT_STREQ((*textArray)[0], "first");
    EXPECT_EQ((*textArray)[1], nullptr);
    EXPECT_STREQ((*textArray)[2], "third");
    // "first" takes 5 bytes and its NUL, so "third" starts 6 bytes later although a null entry
    // stands between them.
    EXPECT_EQ((*textArray)[2], (*textArray)[0] + 6);
}

TEST(ConstRefArray, NullOrZeroSourceGivesAnArrayWithoutData)
{
    const int values[] = {1, 2};
    // Either condition alone must give an empty array: a null source with a count of 5, and a
    // valid source with a count of 0.
    for (auto [source, count] : {std::pair<const int*, size_t>{nullptr, 5}, {values, 0}})
    {
        ConstRefArray<int> array(source, count);
        EXPECT_EQ(array.size(), 0u);
        EXPECT_EQ(array.capacity(), 0u);
        EXPECT_EQ(array.data(), nullptr);
    }
}

TEST(ConstRefArray, TakesOverAGrownBlock)
{
    std::unique_ptr<int[]> block(new int[8]{7, 8, 9});
    // Kept before the move so that the test can show the array uses this very block and made no
    // copy.
    const int* raw = block.get();
    ConstRefArray<int> array(std::move(block), 3, 8);
    EXPECT_EQ(array.data(), raw);
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(array.capacity(), 8u);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{7, 8, 9}));
}

// A block that claims to hold fewer elements than its size names a caller's fault: the array
// refuses it and stays empty instead of reading past the block.
TEST(ConstRefArray, BlockWithCapacityBelowItsSizeIsRefused)
{
    gArrayLogLines.clear();
    ASSERT_TRUE(Log::addCallback(recordArrayLogLine));
    // The block really holds 2 elements and the caller claims 3, so accepting it would let end()
    // point past the block.
    ConstRefArray<int> array(std::unique_ptr<int[]>(new int[2]{7, 8}), 3, 2);
    // Removed before the checks, because a failing ASSERT returns from the test and would leave
    // the callback registered for later ones.
    Log::removeCallback(recordArrayLogLine);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_TRUE(array.empty());
    ASSERT_EQ(gArrayLogLines.size(), 1u);
    EXPECT_NE(gArrayLogLines[0].find("capacity"), std::string::npos);
}

// Copying the reference raises the count to 2 without touching the elements. After the first
// holder resets, the count is 1 and the data is still at the same address.
TEST(ConstRefArray, HoldersShareOneBufferThatOutlivesTheFirstHolder)
{
    const float values[] = {0.5f, 1.5f};
    auto first = ConstRefArray<float>::copyOf(values, 2);
    auto second = first;
    EXPECT_EQ(second->data(), first->data());
    EXPECT_EQ(first->referenceCount(), 2);
    const float* data = first->data();
    first.reset();
    EXPECT_EQ(second->referenceCount(), 1);
    EXPECT_EQ(second->data(), data);
    EXPECT_EQ(second->data()[1], 1.5f);
}

TEST(ConstRefArray, ReleasedOnOtherThreadsWhileReplaced)
{
    std::vector<unsigned char> bytes(4096, 0xAB);
    auto current = ConstRefArray<unsigned char>::copyOf(bytes.data(), bytes.size());
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([held = current] {
            unsigned sum = 0;
            for (unsigned char b : *held)
                sum += b;
            // The sum is 4096 * 171 = 700416, well within unsigned. Memory freed or reused too
            // early would be likely to change it.
            EXPECT_EQ(sum, 4096u * 0xAB);
        });
    for (int i = 0; i < 50; ++i)
        current = ConstRefArray<unsigned char>::copyOf(bytes.data(), bytes.size());
    for (auto& reader : readers)
        reader.join();
    // The last array was made after the readers took their references, so current is its sole
    // holder.
    EXPECT_EQ(current->referenceCount(), 1);
}

TEST(ConstRefArray, UnallocatableCountGivesNullAndAnErrorLine)
{
    gArrayLogLines.clear();
    ASSERT_TRUE(Log::addCallback(recordArrayLogLine));
    const int values[] = {1};
    // SIZE_MAX / 2 elements of int overflow the byte count, so copyOf fails before it allocates or
    // reads the source, which has just one element.
    auto array = ConstRefArray<int>::copyOf(values, SIZE_MAX / 2);
    Log::removeCallback(recordArrayLogLine);
    EXPECT_FALSE(array);
    ASSERT_EQ(gArrayLogLines.size(), 1u);
    EXPECT_NE(gArrayLogLines[0].find("Out of memory"), std::string::npos);
}

TEST(ConstRefArray, SharedEmptyArraysExistBeforeStartAndAfterStop)
{
    // Run before createEmptyAttributeArrays and again after releaseEmptyAttributeArrays, to show
    // that the empty arrays are built on demand and outlive the release. The pointer comparison at
    // the end shows that the array was not replaced by a new one.
    auto check = [] {
        expectSharedEmpty<bool>();
        expectSharedEmpty<unsigned char>();
        expectSharedEmpty<int>();
        expectSharedEmpty<Zizuza::Vec2<int>>();
        expectSharedEmpty<Zizuza::Vec3<int>>();
        expectSharedEmpty<Zizuza::Vec4<int>>();
        expectSharedEmpty<float>();
        expectSharedEmpty<Zizuza::Vec2<float>>();
        expectSharedEmpty<Zizuza::Vec3<float>>();
        expectSharedEmpty<Zizuza::Vec4<float>>();
        expectSharedEmpty<Zizuza::Matrix<float>>();
        expectSharedEmpty<const char*>();
    };
    check();
    createEmptyAttributeArrays();
    const auto* before = ConstRefArray<float>::sharedEmpty().get();
    releaseEmptyAttributeArrays();
    check();
    EXPECT_EQ(ConstRefArray<float>::sharedEmpty().get(), before);
}

TEST(ConstRefArray, TextArraysCopyEveryKindOfSource)
{
    const char* cTexts[] = {"alpha", nullptr, ""};
    // The middle text is built with an explicit length of 3; from the literal alone it would end
    // at the embedded NUL.
    const std::string stdTexts[] = {"alpha", std::string("a\0b", 3), ""};
    const juce::String juceTexts[] = {"alpha", juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"), ""};

    auto fromC = copyStringArray(cTexts, 3);
    auto fromStd = copyStringArray(stdTexts, 3);
    auto fromJuce = copyStringArray(juceTexts, 3);
    for (const auto* array : {fromC.get(), fromStd.get(), fromJuce.get()})
    {
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->size(), 3u);
        EXPECT_STREQ((*array)[0], "alpha");
        EXPECT_STREQ((*array)[2], "");
    }
    // A different address shows that the text itself was copied, not just the pointer to it.
    EXPECT_NE((*fromC)[0], cTexts[0]);
    EXPECT_EQ((*fromC)[1], nullptr);
    // Reads 4 bytes by length, since a C string comparison would stop after "a" and miss the rest.
    EXPECT_EQ(std::string((*fromStd)[1], 4), std::string("a\0b\0", 4)); // whole length plus NUL
    EXPECT_STREQ((*fromJuce)[1], "\xc3\xa9t\xc3\xa9");
}

// Unlike copyOf, which returns an empty record for no elements, the text copies return null, so
// callers must check before they dereference. The casts choose an overload, as a bare nullptr
// would fit all three.
TEST(ConstRefArray, TextArrayOfNothingIsNull)
{
    const char* texts[] = {"a"};
    const std::string stdTexts[] = {"a"};
    EXPECT_FALSE(copyStringArray(static_cast<const char* const*>(nullptr), 3));
    EXPECT_FALSE(copyStringArray(texts, 0));
    EXPECT_FALSE(copyStringArray(stdTexts, 0));
    EXPECT_FALSE(copyStringArray(static_cast<const juce::String*>(nullptr), 1));
}
