// Report files: opened for writing and closed with every write checked, so a
// full disk is a fatal stop instead of a silently truncated report.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` for writing; on failure fileError(path, "is not writable").
std::FILE *openForWrite(const std::string &path);

// Closes `fp`; a failed write or close is fileError(path, "is not writable").
void closeChecked(std::FILE *fp, const std::string &path);
