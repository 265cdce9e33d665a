// The standard streams made safe to lose: a reader that went away, a closed
// descriptor or a file-size limit costs output, never the analysis.
#pragma once

// Opens /dev/null on a closed standard descriptor (0, 1 or 2), so that no
// report file the program opens later takes its number and receives the
// progress lines; and makes SIGPIPE and SIGXFSZ harmless, so that a write to
// a closed pipe or past a file-size limit just fails: progress lines are
// dropped, and a report file's checked close turns the failure into the
// "is not writable" stop. Call first thing in main.
void guardStandardStreams();
