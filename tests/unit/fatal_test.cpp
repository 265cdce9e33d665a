// Fatal stops: their messages and statuses, and the harness hook.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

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
