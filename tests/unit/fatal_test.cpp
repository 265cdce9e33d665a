// Fatal stops: their messages and statuses, and the harness hook.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "common/fatal.h"

namespace {

struct Stopped {
  int status;
};

[[noreturn]] void throwStop(int status) { throw Stopped{status}; }

}  // namespace

TEST(Fatal, MessagesAndStatus) {
  EXPECT_EXIT(fileError("out/", " directory cannot be created"), testing::ExitedWithCode(1),
              "^out/  directory cannot be created\\.\n$");
  EXPECT_EXIT(printError("no way on"), testing::ExitedWithCode(1),
              "^no way on  \nExiting\\.\\.\\.  \n$");
}

// A stop whose message belongs on the standard output keeps it there byte
// for byte and says it again, with a line end, on the error stream; a stop
// on the error stream alone gains the line end it lacked.
TEST(Fatal, EveryStopEndsOnTheErrorStream) {
  const std::string path = testing::TempDir() + "fatal_stdout.txt";
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::_Exit(3);
        fatalMessage(stdout, "sum of weights in motif width is %d", 0);
      },
      testing::ExitedWithCode(1), "^sum of weights in motif width is 0\n$");
  std::ifstream copy(path);
  std::string text((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "sum of weights in motif width is 0");
  EXPECT_EXIT(fatalMessage(stderr, "%s ", "quitting at cleanedup"), testing::ExitedWithCode(1),
              "^quitting at cleanedup \n$");
  EXPECT_EXIT(fatalMessage(stderr, "Thread %d cannot be started.\n", 2),
              testing::ExitedWithCode(1), "^Thread 2 cannot be started\\.\n$");
}

TEST(Fatal, HookTurnsStopIntoException) {
  setFatalHook(throwStop);
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    fileError("x.fa", "is not readable");
  } catch (const Stopped &stop) {
    status = stop.status;
  }
  setFatalHook(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "x.fa is not readable.\n");
  EXPECT_EQ(status, 1);
}

// The sanitizers' allocators report a huge request themselves.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Fatal, FailedAllocationStops) {
  EXPECT_EXIT(
      {
        installOutOfMemoryHandler();
        volatile std::size_t huge = std::size_t{1} << 52;
        void *p = ::operator new(huge);
        ::operator delete(p);
      },
      testing::ExitedWithCode(1), "^malloc failed\\.\n$");
}
#endif
