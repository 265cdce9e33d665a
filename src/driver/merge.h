// The merge of the parts of one analysis (each made with --runs) into one
// output directory, as one process would have made it.
#pragma once

#include <string>
#include <vector>

// Checks that the parts come from the same input and settings (the thread
// count aside), hold every run of the analysis exactly once and only
// complete runs; then creates the output directory `prefix`, moves the runs
// into it and makes bestSolution. A failed check is a message and exit 1
// before anything is moved. Returns the exit status.
int mergeParts(const std::string &prefix, const std::vector<std::string> &parts);
