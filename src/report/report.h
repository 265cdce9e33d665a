// The run report printers: model summary, count matrices, consensus, site table.
#pragma once

#include <cstdio>

#include "common/alphabet.h"
#include "model/model.h"

struct structForAllConstants;

// The model summary: sizes, widths, and per program its size and motif rates.
void printv(const modelStruct &eModel, std::FILE *fp, const structForAllConstants &allCons);
// The count matrix of one motif, rows A, C, G, T.
void printMotif(const countStruct &motif, std::FILE *fp, const structForAllConstants &allCons);
// The count matrices of all motifs with sites.
void printAllMotifs(const modelStruct &eModel, std::FILE *fp, const structForAllConstants &allCons);
// One consensus line (both strands) for every motif with sites.
void printAllConsensus(const modelStruct &eModel, std::FILE *fp,
                       const structForAllConstants &allCons);
// The body of info.txt: per sequence its number, header, program and the
// start (with "-" for the reverse strand) or NA of every motif.
void printinfo(const FASTA &X, const modelStruct &eModel, std::FILE *fp,
               const structForAllConstants &allCons);
