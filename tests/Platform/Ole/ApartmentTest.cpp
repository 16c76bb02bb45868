#include <gtest/gtest.h>

#include <thread>

#include "Platform/Ole/Ole.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

TEST(Apartment, CountsInitialisationsPerThread)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK); // balanced: the next one is a first again
    CoUninitialize();
    CoUninitialize(); // one too many does nothing
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(Apartment, RefusesAnotherThreadingModelWithoutCountingIt)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK); // the refused call left nothing open
    CoUninitialize();
}

// dwCoInit takes COINIT values; anything else is an invalid argument (E_INVALIDARG, one of the
// standard values the function can return).
TEST(Apartment, RefusesAFlagThatIsNoThreadingModel)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 ignores flags it does not know";
    }
    const HRESULT answer = CoInitializeEx(nullptr, 0x100);
    if (SUCCEEDED(answer)) {
        CoUninitialize();
    }
    EXPECT_EQ(answer, E_INVALIDARG);
}

TEST(Apartment, EachThreadHasItsOwn)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    HRESULT onOtherThread = E_FAIL;
    std::thread other([&onOtherThread] {
        onOtherThread = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    });
    other.join();
    EXPECT_EQ(onOtherThread, S_OK);
    CoUninitialize();
}

} // namespace
