// Gathering of motif-less sequences (no site of any motif) into programs
// that hold no sequence.
#include "sampler/clubbing.h"

#include <vector>

#include "common/random.h"
#include "common/settings.h"
#include "model/edits.h"

namespace {

// Running sums of the marks of the programs empty now, for uniform draws
// among them; null when there is none.
double *emptyProgramSums(const modelStruct &eModel, const structForAllConstants &allCons,
                         runWorkspace &run) {
  // Marks 1 for an empty program and 0 for the others, then scales to running sums. With programs
  // 1 and 3 of 4 empty the marks 0, 1, 0, 1 become 0, 0.5, 0.5, 1, so a draw of 0.3 lands on
  // program 1 and one of 0.7 on program 3.
  const int J = eModel.numOfRegProgs;
  runWorkspace::grow(run.emptyMarks, static_cast<size_t>(J));
  double *empty = run.emptyMarks.data();
  double E = 0;
  for (int p = 0; p < J; p++) {
    empty[p] = isEmptyProgram(eModel, p, allCons) ? 1 : 0;
    E += empty[p];
  }
  // Leaves before the division by E; callers take null as nothing to draw from.
  if (E == 0) return nullptr;
  toRunningSums(empty, J, E);
  return empty;
}

}  // namespace

int clubNonMotifs(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons,
                  runWorkspace &run) {
  const double *empty = emptyProgramSums(eModel, allCons, run);
  if (empty == nullptr) return 0;
  // The sums stay as they were before the first move, so two sequences may draw the same program
  // and gather there.
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (eModel.totMotifs[i] == 0)
      moveToProgram(X, eModel, i, drawFromRunningSums(empty, eModel.numOfRegProgs, run.seeds),
                    allCons);
  return 1;
}

int clubNonMotifsSeq(const FASTA &X, modelStruct &eModel, int seq,
                     const structForAllConstants &allCons, runWorkspace &run) {
  const double *empty = emptyProgramSums(eModel, allCons, run);
  if (empty == nullptr) return 0;
  moveToProgram(X, eModel, seq, drawFromRunningSums(empty, eModel.numOfRegProgs, run.seeds),
                allCons);
  return 1;
}

int clubNonMotifsTogether(const FASTA &X, modelStruct &eModel,
                          const structForAllConstants &allCons) {
  int target = -1;
  // Stops at the first empty program. The target is fixed before any move, so all the sequences
  // end up together in it.
  for (int p = 0; p < eModel.numOfRegProgs && target == -1; p++)
    if (isEmptyProgram(eModel, p, allCons)) target = p;
  if (target == -1) return 0;
  int moved = 0;
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (eModel.totMotifs[i] == 0) {
      moveToProgram(X, eModel, i, target, allCons);
      moved = 1;
    }
  return moved;
}
