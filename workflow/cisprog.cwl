#!/usr/bin/env cwl-runner
# cisprog as a CWL command-line tool: one whole analysis of a FASTA file into
# one output directory. The cisprog executable must be on the search path
# (its post-processing scripts are found beside it); the known-motif
# collections are those installed on the machine.
#
#   cwltool workflow/cisprog.cwl --fasta examples/example.fa --runs 4 --threads 2
cwlVersion: v1.2
class: CommandLineTool
label: cisprog
doc: |
  Finds, from DNA sequences alone, the motifs (position weight matrices) they
  carry and a grouping of the sequences into regulatory programs by which
  motifs they carry, by collapsed Gibbs sampling over several runs. The best
  run is kept as bestSolution, with its summary page, motif table, known-motif
  enrichment and exports (MEME, JASPAR, TRANSFAC, HOMER, BED, JSON).

hints:
  SoftwareRequirement:
    packages:
      cisprog:
        version: ["0.2.0"]
  ResourceRequirement:
    coresMin: $(inputs.threads)

baseCommand: cisprog

inputs:
  fasta:
    type: File
    doc: the input sequences, FASTA, plain or gzip-compressed
    inputBinding: {prefix: -f, position: 1}
  outdir:
    type: string
    default: cisprog_out
    doc: the name of the output directory to create
    inputBinding: {prefix: -o, position: 2}
  runs:
    type: int?
    doc: independent runs (-t; default 10)
    inputBinding: {prefix: -t}
  threads:
    type: int
    default: 2
    doc: worker threads (-n)
    inputBinding: {prefix: -n}
  iterations:
    type: int?
    doc: maximum iterations per run (-i; default 5000)
    inputBinding: {prefix: -i}
  convergence:
    type: int?
    doc: iterations without a better posterior before a run stops sampling (-c; default 500)
    inputBinding: {prefix: -c}
  max_programs:
    type: int?
    doc: maximum number of regulatory programs (-r; default 15)
    inputBinding: {prefix: -r}
  max_motifs:
    type: int?
    doc: maximum number of motifs (-m; default 30)
    inputBinding: {prefix: -m}
  seed:
    type: int?
    doc: primary random seed (-a; default 1)
    inputBinding: {prefix: -a}
  start_width:
    type: int?
    doc: starting width of each motif (-s; default 12)
    inputBinding: {prefix: -s}
  min_sites:
    type: int?
    doc: minimum number of sites for a motif to be kept (-S; default 20)
    inputBinding: {prefix: -S}
  min_sequences:
    type: int?
    doc: minimum number of sequences for a program to be kept (-C; default 20)
    inputBinding: {prefix: -C}
  background_order:
    type: int?
    doc: order of the background Markov model (-b; default 2)
    inputBinding: {prefix: -b}
  forward_only:
    type: boolean?
    doc: search the given strand only (-R)
    inputBinding: {prefix: -R}
  discover:
    type: boolean?
    doc: find motifs with the recommended pipeline (--discover)
    inputBinding: {prefix: --discover}
  exact:
    type: boolean?
    doc: score models by the exact collapsed posterior instead of the plain score (--exact)
    inputBinding: {prefix: --exact}
  seeded_starts:
    type: int?
    doc: starts of the search for the seeded motif (--seeded-starts)
    inputBinding: {prefix: --seeded-starts}

outputs:
  results:
    type: Directory
    doc: the whole output directory (settings.txt, every run, bestSolution)
    outputBinding: {glob: $(inputs.outdir)}
  best:
    type: Directory
    doc: the best run
    outputBinding: {glob: $(inputs.outdir)/bestSolution}
  motif_table:
    type: File
    doc: the motif table with each motif's significance and known matches
    outputBinding: {glob: $(inputs.outdir)/bestSolution/motifs.tsv}
  known_enrichment:
    type: File
    doc: the known motifs by enrichment in the input against its shuffles
    outputBinding: {glob: $(inputs.outdir)/bestSolution/known_enrichment.tsv}
  summary:
    type: File?
    doc: the summary page (made where the scripts' Python is installed)
    outputBinding: {glob: $(inputs.outdir)/bestSolution/summary.html}
  motifs_meme:
    type: File?
    outputBinding: {glob: $(inputs.outdir)/bestSolution/motifs.meme}
  motifs_homer:
    type: File?
    outputBinding: {glob: $(inputs.outdir)/bestSolution/motifs.homer}
  sites_bed:
    type: File?
    outputBinding: {glob: $(inputs.outdir)/bestSolution/sites.bed}
  run_json:
    type: File?
    outputBinding: {glob: $(inputs.outdir)/bestSolution/run.json}
  log:
    type: stdout

stdout: cisprog.log
