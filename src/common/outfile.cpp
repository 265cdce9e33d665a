// Checked report files.
#include "common/outfile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/fatal.h"

std::shared_mutex &outputTreeLock() {
  static std::shared_mutex lock;
  return lock;
}

std::FILE *openForWrite(const std::string &path) {
  std::shared_lock<std::shared_mutex> creating(outputTreeLock());
  // Close-on-exec: the post-processing children must not hold other runs'
  // report files open.
  std::FILE *fp = std::fopen(path.c_str(), "we");
  if (fp == nullptr) fileErrorWithReason(path.c_str(), "is not writable", std::strerror(errno));
  return fp;
}

void closeChecked(std::FILE *fp, const std::string &path) {
  if (fp == nullptr) return;
  // The first failure's reason; a write that failed earlier leaves only
  // the error flag, and then the flush or close usually fails again.
  int reason = 0;
  bool failed = false;
  if (std::fflush(fp) != 0) {
    failed = true;
    reason = errno;
  }
  if (!failed && std::ferror(fp) != 0) {
    // A write failed earlier and stdio kept no reason: one more line end
    // written meets the same limit (a full disk, a file-size limit) and
    // gives it. The file is lost either way.
    failed = true;
    std::clearerr(fp);
    if (std::fputc('\n', fp) == EOF || std::fflush(fp) != 0) reason = errno;
  }
  if (std::fclose(fp) != 0) {
    if (!failed) reason = errno;
    failed = true;
  }
  if (!failed) return;
  if (reason != 0) fileErrorWithReason(path.c_str(), "is not writable", std::strerror(reason));
  fileError(path.c_str(), "is not writable");
}
