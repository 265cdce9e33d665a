// Test support: hand-built models with every derived count kept current, the
// way the moves keep them, and capture of what a printer writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/model.h"
#include "model/placement.h"
#include "sequence/background.h"
#include "test_store.h"

namespace testsupport {

// Default settings with small dimensions: r program and m motif slots,
// widths minw..maxw starting at initw, both strands when rev is 1.
inline structForAllConstants smallSettings(int r, int m, int rev, int minw = 3, int initw = 3,
                                           int maxw = 10) {
  structForAllConstants allCons = defaultSettings();
  allCons.r = r;
  allCons.m = m;
  allCons.rev = rev;
  allCons.minw = minw;
  allCons.initw = initw;
  allCons.maxw = maxw;
  return allCons;
}

// Removes motif mot's site from sequence seq (if any), updating every count.
inline void removeSite(const FASTA &X, modelStruct &eModel, int seq, int mot,
                       const structForAllConstants &allCons) {
  if (eModel.z[seq][mot] == -1) return;
  removeMotifCounts(X, eModel, mot, seq, allCons);
  eModel.totDenom -= lnCheck(eModel.zDenom[seq][mot]);
  eModel.zDenom[seq][mot] = 0;
  eModel.z[seq][mot] = -1;
  eModel.totMotifs[seq]--;
  eModel.VPcounts[eModel.I[seq]][mot] -= 1;
  eModel.VAcounts[eModel.I[seq]][mot] += 1;
}

// Places motif mot's site at stored position pos of sequence seq (moving it
// if it has one), updating every count. The caller picks a usable window.
inline void placeSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
                      const structForAllConstants &allCons) {
  removeSite(X, eModel, seq, mot, allCons);
  eModel.z[seq][mot] = pos;
  eModel.zDenom[seq][mot] = scorePieceByTable(eModel, mot, seq, pos, X);
  eModel.totDenom += lnCheck(eModel.zDenom[seq][mot]);
  eModel.totMotifs[seq]++;
  eModel.VAcounts[eModel.I[seq]][mot] -= 1;
  eModel.VPcounts[eModel.I[seq]][mot] += 1;
  addMotifCounts(X, eModel, mot, seq, allCons);
}

// Moves sequence seq into program p, updating gammaCounts and the presence counts.
inline void setProgram(modelStruct &eModel, int seq, int p) {
  const int old = eModel.I[seq];
  eModel.gammaCounts[old] -= 1;
  eModel.gammaCounts[p] += 1;
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    Matrix<double> &counts = eModel.z[seq][k] == -1 ? eModel.VAcounts : eModel.VPcounts;
    counts[old][k] -= 1;
    counts[p][k] += 1;
  }
  eModel.I[seq] = p;
}

// Every meaningful value of two models agrees (count columns up to w only).
inline void expectSameModel(const modelStruct &a, const modelStruct &b) {
  ASSERT_EQ(a.numOfSequences, b.numOfSequences);
  ASSERT_EQ(a.numOfRegProgs, b.numOfRegProgs);
  ASSERT_EQ(a.numOfMotifs, b.numOfMotifs);
  EXPECT_EQ(a.minW, b.minW);
  EXPECT_EQ(a.maxW, b.maxW);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.zDenom, b.zDenom);
  EXPECT_EQ(a.totDenom, b.totDenom);
  EXPECT_EQ(a.I, b.I);
  EXPECT_EQ(a.totMotifs, b.totMotifs);
  EXPECT_EQ(a.VAcounts, b.VAcounts);
  EXPECT_EQ(a.VPcounts, b.VPcounts);
  EXPECT_EQ(a.gammaCounts, b.gammaCounts);
  EXPECT_EQ(a.partZ, b.partZ);
  for (int k = 0; k < a.numOfMotifs; k++) {
    ASSERT_EQ(a.motifs[k].w, b.motifs[k].w) << "motif " << k;
    EXPECT_EQ(a.motifs[k].total, b.motifs[k].total) << "motif " << k;
    for (int bse = 0; bse < 4; bse++)
      for (int j = 0; j < a.motifs[k].w; j++)
        EXPECT_EQ(a.motifs[k].counts[bse][j], b.motifs[k].counts[bse][j]);
  }
}

// Everything `print` writes to a stream, as a string.
inline std::string captureStream(const std::function<void(std::FILE *)> &print) {
  char *buffer = nullptr;
  size_t size = 0;
  std::FILE *fp = open_memstream(&buffer, &size);
  print(fp);
  std::fclose(fp);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace testsupport
