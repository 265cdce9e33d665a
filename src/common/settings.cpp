// The settings record's defaults.
#include "common/settings.h"

// The record's numbers and flags have no initialisers of their own, so a field added there without
// a line here can be read indeterminate.
void setAllConst(structForAllConstants &allCons) {
  allCons.pseudo = kDefaultPseudo;
  allCons.pseudoGamma = kDefaultPseudoGamma;
  allCons.pseudoP = kDefaultPseudoP;
  allCons.pseudoA = kDefaultPseudoA;
  allCons.iter = kDefaultIter;
  allCons.improve = kDefaultImprove;
  allCons.trials = kDefaultTrials;
  allCons.minw = kDefaultMinw;
  allCons.maxw = kDefaultMaxw;
  allCons.initw = kDefaultInitw;
  allCons.minsites = kDefaultMinsites;
  allCons.minseqs = kDefaultMinseqs;
  allCons.rev = 1;
  allCons.backorder = kDefaultBackorder;
  allCons.r = kDefaultR;
  allCons.m = kDefaultM;
  allCons.verbose = kDefaultVerbose;
  allCons.seed = kDefaultSeed;
  allCons.threads = kDefaultThreads;
  allCons.entropy = 0;
  allCons.exact = 0;
  // Zero, not kDefaultSeededStarts, which applies where the search is on; the flag below tells
  // this 0 from one given as an option.
  allCons.seededStarts = 0;
  allCons.seededStartsGiven = false;
  allCons.discover = 0;
  allCons.evidence = 0;
  allCons.chains = 1;
  allCons.posteriorSweeps = 0;
  allCons.scaleMinima = 0;
  allCons.fitBackgroundOrder = 0;
  allCons.polishMotifs = 0;
  allCons.trimEdges = 0;
  allCons.expectedPresence = 0;
  allCons.likeliestPrograms = 0;
  allCons.pooledBackground = 0;
  allCons.given.clear();
  allCons.keepLowComplexity = 0;
  allCons.fastWeights = 0;
  allCons.fastWeightsGiven = false;
  allCons.zprob = kDefaultZprob;
}

bool optionGiven(const structForAllConstants &allCons, const std::string &option) {
  // The blanks make only whole names match: "t" is found in " t m " but not in " trim-edges ", so
  // given must hold a blank on both sides of each option.
  return allCons.given.find(" " + option + " ") != std::string::npos;
}
