// Checked report files.
#include "common/outfile.h"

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
  if (fp == nullptr) fileError(path.c_str(), "is not writable");
  return fp;
}

void closeChecked(std::FILE *fp, const std::string &path) {
  if (fp == nullptr) return;
  bool failed = std::fflush(fp) != 0 || std::ferror(fp) != 0;
  failed = std::fclose(fp) != 0 || failed;
  if (failed) fileError(path.c_str(), "is not writable");
}
