// The record keeping the edits are made of, for src/model/ and the tests
// alone (tools/check_includes.sh rejects it elsewhere): each step keeps one
// part of the record and leaves the rest to its caller, so only a whole
// edit of model/edits.h leaves a model consistent.
#pragma once

#include "model/model.h"

// Adds (removes) the site at z[seq][mot] to (from) the motif's counts, total
// and partZ; z, zDenom, totDenom, totMotifs and presence are the caller's.
void addMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                    const structForAllConstants &allCons);
void removeMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                       const structForAllConstants &allCons);

// Puts motif mot's site of sequence seq at pos into the sequence's record:
// its start, its window background (and that term of totDenom) and its
// place in totMotifs. clearSite takes it out again. The motif's counts and
// the presence counts are the caller's.
void recordSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos);
void clearSite(modelStruct &eModel, int seq, int mot);

// The presence counts of program p after one of its sequences gained a site
// of motif mot (VP up, VA down) or lost one (VA up, VP down).
void siteGained(modelStruct &eModel, int p, int mot);
void siteLost(modelStruct &eModel, int p, int mot);

// Program membership of one sequence with its gammaCounts, VAcounts and
// VPcounts: leaveProgram takes seq out of program p (I[seq] becomes -1),
// joinProgram puts it into p.
void leaveProgram(modelStruct &eModel, int seq, int p);
void joinProgram(modelStruct &eModel, int seq, int p);

// The two halves of a copy: the summaries (everything that does not belong
// to one sequence) and one sequence's record (its row of z and zDenom, its
// totMotifs and its program).
void copySummaries(const modelStruct &from, modelStruct &to);
void copySequenceRecord(const modelStruct &from, modelStruct &to, int seq);

// The end of every edit: in a build with CISPROG_VALIDATE_EDITS the checker
// recounts the whole model and stops the process on a difference; otherwise
// nothing.
void validateEdit(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons);
