// The test programs that use the register (its own, kelvora-quote's):
// GoogleTest's own run, then, on Windows, an end at once with its status, as
// the programs themselves end (ui/main.cpp, quote/main.cpp):
// under Wine a thread of the register's has been seen to hold up the end of
// a process whose every test had passed.

#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
#ifdef _WIN32
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  return status;
}
