// Standard streams and the signals of failed writes.
#include "driver/streams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void ignoreSignal(int) {}

}  // namespace

void guardStandardStreams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor: this one.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) close(opened);
  }
  // A handler that does nothing rather than SIG_IGN: the write still fails
  // (EPIPE, EFBIG) as it would with the signal ignored, but unlike an
  // ignored signal a handled one is reset by exec, so the post-processing
  // scripts start with the default dispositions they expect.
  struct sigaction action = {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}
