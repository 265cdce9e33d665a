// Directory locks: flock on a descriptor of the directory itself, so the
// tree gains no lock file and the lock ends with the process, however it
// ends (a kill included).
#include "driver/dir_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/fatal.h"

namespace {

// A descriptor of dir, close-on-exec so that no script holds the lock; -1
// when it cannot be opened (the caller's next step then says why).
int openDirectory(const std::string &dir) {
  return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string parentDirectory(const std::string &path) {
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
}

void lockDirectory(const std::string &dir, bool exclusive) {
  const int fd = openDirectory(dir);
  if (fd < 0) return;
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return;  // held till the end
  const int reason = errno;
  close(fd);
  if (reason == EWOULDBLOCK)
    fatalMessage(stderr,
                 "%s is in use by another cisprog process (an analysis, a resume or a merge); "
                 "wait until it has ended.\n",
                 dir.c_str());
}
