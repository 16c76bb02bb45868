#include <gtest/gtest.h>

#include <thread>

#include "Platform/Ole/Ole.h"

namespace {

TEST(Apartment, CountsInitialisationsPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);  // balanced: the next one is a first again
  CoUninitialize();
  CoUninitialize();  // one too many does nothing
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(Apartment, RefusesAnotherThreadingModelWithoutCountingIt) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);  // the refused call left nothing open
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
}

TEST(Apartment, EachThreadHasItsOwn) {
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

}  // namespace
