// Settings defaults (the command line parser follows).
#include "driver/settings.h"

// Runs before parseOpts in readCommandLine, so an option given replaces its default and the rest
// keep these values; the starting width 12 lies within the limits 6 and 200.
void setAllConst(structForAllConstants &allCons) {
  allCons.pseudo = 0.1;
  allCons.pseudoGamma = 1.0;
  allCons.pseudoP = 0.1;
  allCons.pseudoA = 0.1;
  allCons.iter = 5000;
  allCons.improve = 500;
  allCons.trials = 10;
  allCons.minw = 6;
  allCons.maxw = 200;
  allCons.initw = 12;
  allCons.minsites = 20;
  allCons.minseqs = 20;
  allCons.rev = 1;
  allCons.backorder = 2;
  allCons.r = 15;
  allCons.m = 30;
  allCons.verbose = 1;
  allCons.seed = 1;
  allCons.threads = 2;
  allCons.entropy = 0;
  allCons.zprob = 1.0;
}
