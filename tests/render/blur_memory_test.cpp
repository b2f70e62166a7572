// Blur when its buffers cannot be had: E_OUTOFMEMORY, the picture unchanged, nothing kept (the
// sanitizer build watches for leaks). The blur takes its buffers through the aligned nothrow
// allocation, which this program replaces with one that can be told to fail.
#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

#include "render/bg.h"

namespace {

int g_allocationsBeforeFailure = -1;  // -1: never fail

}  // namespace

void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    if (g_allocationsBeforeFailure == 0) return nullptr;
    if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
    try {
        return ::operator new[](size, align);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

TEST(BgBlurMemory, FailedAllocationsLeaveThePictureAndAnswerOutOfMemory)
{
    for (bool alpha : {false, true})
        for (int failAt = 0; failAt < 3; ++failAt) {
            ref_ptr<IKBg> bg(new KestBg);
            ASSERT_EQ(bg->Create(12, 9, alpha, false), S_OK);
            std::mt19937 rng(static_cast<uint32_t>(failAt) + 1);
            for (int32_t i = 0; i < 12 * 9; ++i) bg->GetBits()[i] = rng();
            const std::vector<uint32_t> before(bg->GetBits(), bg->GetBits() + 12 * 9);
            g_allocationsBeforeFailure = failAt;
            EXPECT_EQ(bg->Blur(2, 3, 2, 1, nullptr), E_OUTOFMEMORY) << failAt;
            g_allocationsBeforeFailure = -1;
            EXPECT_EQ(std::vector<uint32_t>(bg->GetBits(), bg->GetBits() + 12 * 9), before);
            EXPECT_EQ(bg->Blur(2, 3, 2, 1, nullptr), S_OK);
            EXPECT_NE(std::vector<uint32_t>(bg->GetBits(), bg->GetBits() + 12 * 9), before);
        }
}

}  // namespace
