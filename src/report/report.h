// The run report printers: model summary, count matrices, consensus, site table.
#pragma once

#include <cstdio>

#include "common/alphabet.h"
#include "model/model.h"

struct structForAllConstants;

void printv(const modelStruct &eModel, std::FILE *fp, const structForAllConstants &allCons);
void printMotif(const countStruct &motif, std::FILE *fp, const structForAllConstants &allCons);
void printAllMotifs(const modelStruct &eModel, std::FILE *fp, const structForAllConstants &allCons);
void printConsensus(const countStruct &motif, std::FILE *fp);
void printRevConsensus(const countStruct &motif, std::FILE *fp);
void printAllConsensus(const modelStruct &eModel, std::FILE *fp,
                       const structForAllConstants &allCons);
void printinfo(const FASTA &X, const modelStruct &eModel, std::FILE *fp,
               const structForAllConstants &allCons);
