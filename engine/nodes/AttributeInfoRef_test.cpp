#include "nodes/AttributeInfoRef.h"

#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nodes/AttributeInfo.h"
#include "nodes/AttributeValue.h"

namespace
{
// Infos numbered from several threads at once, each read back as its own address by the
// reference and by a value made of it; an address numbered twice takes one number, and no info
// reads as none.
TEST(AttributeInfoRef, ReadsBackTheInfoItWasMadeOfOnManyThreads)
{
    constexpr size_t infoCount = 10000;
    constexpr size_t threadCount = 4;
    std::vector<AttributeInfo> infos;
    infos.reserve(infoCount);
    for (size_t i = 0; i < infoCount; ++i)
        infos.push_back(AttributeInfo::makeInt(AttributeId(i), "", int32_t(i)));
    std::vector<AttributeInfoRef> refs(infoCount);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = t; i < infoCount; i += threadCount)
                refs[i] = AttributeInfoRef(&infos[i]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < infoCount; ++i)
    {
        ASSERT_EQ(refs[i].get(), &infos[i]) << i;
        const AttributeInfoRef again(&infos[i]);
        ASSERT_EQ(std::memcmp(&again, &refs[i], sizeof again), 0) << i;
        const AttributeValue value(&infos[i]);
        ASSERT_EQ(value.info->id, AttributeId(i));
        ASSERT_EQ(value.getInt(), int32_t(i));
    }
    EXPECT_EQ(AttributeInfoRef().get(), nullptr);
    EXPECT_EQ(AttributeInfoRef(nullptr).get(), nullptr);
    EXPECT_FALSE(AttributeInfoRef());
}

// An info made later where an earlier one lay reads as that address: the new info's fields.
TEST(AttributeInfoRef, AnInfoMadeAtAFormerInfosAddressReadsAsTheNewOne)
{
    alignas(AttributeInfo) unsigned char place[sizeof(AttributeInfo)];
    auto* first = new (place) AttributeInfo(AttributeInfo::makeInt(A_VALUE, "", 3));
    const AttributeInfoRef ref(first);
    first->~AttributeInfo();
    auto* second = new (place) AttributeInfo(AttributeInfo::makeFloat(A_VALUE, "", 2.5f));
    EXPECT_EQ(AttributeInfoRef(second).get(), ref.get());
    const AttributeValue value(second);
    EXPECT_EQ(value.info->type, AT_FLOAT);
    EXPECT_FLOAT_EQ(value.getFloat(), 2.5f);
    second->~AttributeInfo();
}
} // namespace
