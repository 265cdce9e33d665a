// The site files of a run: sites_NN.txt and revsites_NN.txt per motif.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/model.h"

struct structForAllConstants;

// fp holds one stream per motif slot (null for empty motifs).
void printSites(const FASTA &X, const modelStruct &eModel, const std::vector<std::FILE *> &fp);
void printRevSites(const FASTA &X, const modelStruct &eModel, const std::vector<std::FILE *> &fp);

// "sites_0N.txt" / "sites_NN.txt" (and the revsites names) for motif slot k.
std::string siteFileName(const std::string &dir, const char *stem, int k);

// Creates, fills and closes both sets of site files in the run directory.
void writeSiteFiles(const std::string &dir, const FASTA &X, const modelStruct &eModel,
                    const structForAllConstants &allCons);
