// Consensus strings of a motif: per column, upper case for one base above
// 80%, lower case above 50%, M R W S Y K for a pair of bases above 90%, N
// otherwise.
#pragma once

#include <string>

#include "model/model.h"

// The consensus of the motif's columns, left to right.
std::string consensus(const countStruct &motif);

// The consensus of the other strand: columns right to left, each base in its
// complement's place.
std::string reverseConsensus(const countStruct &motif);
