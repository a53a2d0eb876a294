#pragma once

// The main function of a window suite: QtTest's own run, then, on Windows,
// an end at once with its status, as the program itself ends (ui/main.cpp):
// under Wine a process one of whose threads has written a file through the
// toolkit (a recovery copy, the register) has been seen not to end after
// every test had passed.

#include <QtTest>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvora::testing {

inline int EndAtOnce(int status) {
#ifdef _WIN32
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  return status;
}

}  // namespace kelvora::testing

#define KELVORA_WINDOW_TEST_MAIN(TestObject)                             \
  int main(int argc, char* argv[]) {                                     \
    const int status = [&] {                                             \
      QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
      QTEST_MAIN_SETUP()                                                 \
      TestObject tc;                                                     \
      QTEST_SET_MAIN_SOURCE_PATH                                         \
      return QTest::qExec(&tc, argc, argv);                              \
    }();                                                                 \
    return kelvora::testing::EndAtOnce(status);                          \
  }
