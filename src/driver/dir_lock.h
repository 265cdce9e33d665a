// Locks on output directories, so that two processes never write one at
// once (an analysis and a resume of it, two resumes, a merge into it).
#pragma once

#include <string>

// The directory that holds `path` (trailing "/" aside): "." for a plain
// name, "/" at the top.
std::string parentDirectory(const std::string &path);

// Holds a lock on directory `dir` until the process ends: exclusive for a
// process that writes the directory, shared for one that writes inside a run
// directory of it. A lock held by another process the other way is a fatal
// stop that says so. A file system without locks lets the process go on.
void lockDirectory(const std::string &dir, bool exclusive);
