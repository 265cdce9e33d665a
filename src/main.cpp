// cisprog: start-up, then the runs.
#include "common/fatal.h"

int main() {
  installOutOfMemoryHandler();
  return 0;
}
