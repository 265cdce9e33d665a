// Site moves: the collapsed Gibbs update of one site and its greedy twin.
#pragma once

#include "model/model.h"

struct structForAllConstants;

int samplezAO(const FASTA &X, modelStruct &eModel, int mot, int seq, double temp,
              const structForAllConstants &allCons, unsigned int &seeds);
int pickBestz(const FASTA &X, modelStruct &eModel, int mot, int seq,
              const structForAllConstants &allCons);
