#include "LibUtil/src/mUuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "LibUtil/src/mRandom.h"

TEST(mCmwc4096, SeedAndFirstOutputs)
{
    auto state = std::make_unique<mCmwc4096>();
    state->seed(0);
    EXPECT_EQ(state->Q[0], 0u);
    EXPECT_EQ(state->Q[1], 1u);
    EXPECT_EQ(state->Q[2], 1812433255u);
    EXPECT_EQ(state->c, 362437u);
    EXPECT_EQ(state->i, 0u);
    EXPECT_EQ(state->next(), 4294586075u);
    EXPECT_EQ(state->Q[1], 4294586075u);
    EXPECT_EQ(state->c, 0u);
    EXPECT_EQ(mFixedSeedGenerator().next(), 4294586075u);

    // The array initialisation depends on every key word, and reseeding repeats the sequence.
    const uint32_t key[] = {1, 2, 3};
    const uint32_t other[] = {1, 2, 4};
    auto a = std::make_unique<mCmwc4096>();
    auto b = std::make_unique<mCmwc4096>();
    a->seedByArray(key, 3);
    b->seedByArray(other, 3);
    EXPECT_NE(a->next(), b->next());
    b->seedByArray(key, 3);
    a->seedByArray(key, 3);
    for (int k = 0; k < 5000; ++k)
        ASSERT_EQ(a->next(), b->next());
}

TEST(mCmwc4096, ParkMillerStep)
{
    EXPECT_EQ(mParkMillerNext(123459877), 123443331);
    int32_t x = 42;
    for (int k = 0; k < 1000; ++k)
    {
        x = mParkMillerNext(x);
        ASSERT_GT(x ^ 123459876, 0);
    }
}

TEST(mUuid, TextFormsAndParsing)
{
    mUuid counting;
    for (int k = 0; k < 16; ++k)
        counting.bytes[k] = uint8_t(k);
    const std::string text = counting.toText().c_str();
    EXPECT_EQ(text, "00010203-0405-0607-0809-0a0b0c0d0e0f");
    const char* forms[] = {"00010203-0405-0607-0809-0a0b0c0d0e0f", "00010203-0405-0607-0809-0A0B0C0D0E0F",
                           "000102030405060708090a0b0c0d0e0f"};
    for (const char* form : forms)
        EXPECT_EQ(std::memcmp(mUuid::parse(mString(form), mUuid::kHexText).bytes, counting.bytes, 16), 0) << form;
    const mUuid partial = mUuid::parse(mString("0102"), mUuid::kHexText);
    EXPECT_EQ(partial.bytes[1], 2);
    EXPECT_EQ(partial.bytes[2], 0);

    mUuid zero;
    EXPECT_EQ(std::string(zero.toBase64Url().c_str()), std::string(22, 'A'));
    const mUuid ones = mUuid::parse(mString(std::string(22, '_').c_str()), mUuid::kBase64UrlText);
    for (uint8_t byte : ones.bytes)
        EXPECT_EQ(byte, 0xFF);
    EXPECT_EQ(std::string(ones.toBase64Url().c_str()), std::string(21, '_') + "w");
    const mString encoded = counting.toBase64Url();
    EXPECT_EQ(std::memcmp(mUuid::parse(encoded, mUuid::kBase64UrlText).bytes, counting.bytes, 16), 0);
    EXPECT_EQ(mUuid::parse(counting.bytes, 16, mUuid::kBytes).bytes[15], 15);
    EXPECT_EQ(mUuid::parse(counting.bytes, 16, 7).bytes[15], 0);
    EXPECT_EQ(mUuid::parse(nullptr, 16, mUuid::kBytes).bytes[0], 0);
}

TEST(mUuid, GeneratedUuidsCarryTheirFixedBits)
{
    std::set<std::string> seen;
    for (int k = 0; k < 200; ++k)
    {
        const mUuid uuid = mUuid::generate();
        EXPECT_EQ(uuid.bytes[4] >> 4, 4);
        EXPECT_EQ(uuid.bytes[11] >> 6, 1);
        seen.insert(uuid.toText().c_str());
    }
    EXPECT_EQ(seen.size(), 200u);
}
