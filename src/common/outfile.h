// Report files: opened for writing and closed with every write checked, so a
// full disk is a fatal stop instead of a silently truncated report.
#pragma once

#include <cstdio>
#include <shared_mutex>
#include <string>

// Held shared while a file or directory of the output tree is created, and
// exclusively by a stop that removes the unfinished runs, so that nothing is
// created in a directory while it is being removed.
std::shared_mutex &outputTreeLock();

// Opens `path` for writing; on failure fileError(path, "is not writable").
std::FILE *openForWrite(const std::string &path);

// Closes `fp`; a failed write or close is fileError(path, "is not writable").
void closeChecked(std::FILE *fp, const std::string &path);
