// The edits of a model record: besides its construction, recounts and
// copies (model/model.h), the only code that writes one. Each edit keeps
// every derived count (the motifs' column counts, totals and partZ, the
// window backgrounds and totDenom, totMotifs, the program sizes and the
// presence counts) and records in the model's `changes` the sequences whose
// records it changed, so that copyModelEdits can follow them. In a build
// with CISPROG_VALIDATE_EDITS every edit ends with the checker.
//
// The moves of the sampler decide (weights and a draw) and then make one
// edit. Two edits come in halves, so that the weights can be taken from the
// model in the state they are defined in: liftSite ... settleSite and
// liftFromProgram ... settleInProgram. Nothing else may edit the model
// between the halves.
#pragma once

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

// Whether this build checks the whole model after every edit
// (CISPROG_VALIDATE_EDITS). Tests that hand a move counts no model could
// hold, to reach a numeric extreme, are skipped where it does.
bool editsAreValidated();

// --- sites -------------------------------------------------------------------

// Takes motif mot's site of sequence seq (if any) out of the motif's counts
// and the sequence's record, while its program's presence counts still hold
// it: the state in which the site draw weighs the positions. Returns the
// site's start, or -1 when there was none. settleSite ends the edit.
int liftSite(const FASTA &X, modelStruct &eModel, int seq, int mot,
             const structForAllConstants &allCons);

// Ends the edit liftSite began (`from` is its answer): the site at stored
// position pos, or none when pos is -1. A site evicts every other site its
// window or its mirror meets. The presence counts follow the change from
// `from` to pos. pos must be a usable window of the motif's width.
void settleSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int from, int pos,
                const structForAllConstants &allCons);

// Motif mot's site of sequence seq moved to pos (placed when there was none;
// taken out when pos is -1): liftSite and settleSite in one.
void moveSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
              const structForAllConstants &allCons);

// --- widths ------------------------------------------------------------------

// The ends of a motif: left toward the start of the stored sequence, right
// toward its end.
enum class motifEnd { left, right };

// Motif mot one column wider at that end: every site grows there, and a site
// whose grown window is unusable or meets another site leaves the motif.
// The width must be below maxW.
void extendMotif(const FASTA &X, modelStruct &eModel, int mot, motifEnd end,
                 const structForAllConstants &allCons);

// Motif mot one column narrower at that end; every site keeps its other
// columns. The width must be above minW.
void shrinkMotif(const FASTA &X, modelStruct &eModel, int mot, motifEnd end,
                 const structForAllConstants &allCons);

// --- programs ----------------------------------------------------------------

// Takes sequence seq out of its program (I[seq] becomes -1, the program's
// size and presence counts no longer hold it): the state in which the
// program draw weighs the programs. Returns the program. settleInProgram
// ends the edit.
int liftFromProgram(modelStruct &eModel, int seq);
void settleInProgram(const FASTA &X, modelStruct &eModel, int seq, int p,
                     const structForAllConstants &allCons);

// Sequence seq moved into program p, from the program it is in.
void moveToProgram(const FASTA &X, modelStruct &eModel, int seq, int p,
                   const structForAllConstants &allCons);

// Every sequence in a program drawn anew among the first `number` (one draw
// per sequence, in order), the program sizes and presence counts recounted.
void drawPrograms(const FASTA &X, modelStruct &eModel, int number,
                  const structForAllConstants &allCons, seedWord &seeds);

// --- motifs ------------------------------------------------------------------

// Every site of motif k taken out, its width initW and its columns at the
// pseudocount. The presence counts are taken down site by site.
void emptyMotif(const FASTA &X, modelStruct &eModel, int k, int initW,
                const structForAllConstants &allCons);

// The same with width initw, the presence counts of the motif set afresh from
// the program sizes (so that no rounding of many steps stays in them).
void emptyMotifRecountingPresence(const FASTA &X, modelStruct &eModel, int k,
                                  const structForAllConstants &allCons);

// A motif without sites wider than initw narrowed back to initw (partZ
// recomputed); any other motif is left alone.
void resetEmptyMotifWidth(const FASTA &X, modelStruct &eModel, int mot,
                          const structForAllConstants &allCons);
