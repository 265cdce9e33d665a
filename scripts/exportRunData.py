#!/usr/bin/env python3
"""Exports the motifs and sites of a cisprog run in the formats other motif
tools read, and the whole run as one JSON document."""
import json
import math
import os
import re
import sys

try:
    import runfiles
except ImportError as err:
    sys.stderr.write("exportRunData.py: %s: runfiles.py belongs beside this script\n" % err)
    sys.exit(1)

PROG = "exportRunData.py"

DESCRIPTION = """\
Writes into the run directory RUNDIR:

  motifs.meme      minimal motif format, version 4: the input's background
                   letter frequencies and one letter-probability matrix per
                   motif, with its significance as E= (where computed:
                   a run directory other than the best leaves it out)
  motifs.jaspar    count matrices in JASPAR form
  motifs.transfac  count matrices in TRANSFAC form
  sites.bed        one line per site: sequence name (first word of its header),
                   0-based start, end, motif, score 0-1000, strand

Where the run directory holds motifs.tsv, these carry each motif's
informative core (the columns it names) and the sites cut to it.
  run.json         the cisprog version, settings, motifs with their counts,
                   programs with their members, and every site

FASTA is the run's input file; PROGDIR, the directory of the cisprog program,
is recorded in run.json. Motifs are named motif_N after their number in the
run's files (sites_NN.txt, pssm.txt)."""


def meme_text(motifs, table, background, both, fasta):
    lines = ["MEME version 4", "", "ALPHABET= ACGT", "",
             "strands: + -" if both else "strands: +", "",
             "Background letter frequencies (from %s):" % os.path.basename(fasta),
             " ".join("%s %.6f" % (b, q) for b, q in zip("ACGT", background)), ""]
    for m in motifs:
        n = m.nsites
        row = table.get(m.number)
        lines.append("MOTIF %s %s" % (m.name, m.consensus or "-"))
        # A motif whose significance was not computed here carries no E=.
        evalue = "" if row is not None and not row.assessed else \
            " E= %s" % (row.significance if row else "0")
        lines.append("letter-probability matrix: alength= 4 w= %d nsites= %d%s"
                     % (m.width, n, evalue))
        for j in range(m.width):
            lines.append(" " + "  ".join("%.6f" % (m.counts[b][j] / n if n else 0.25) for b in range(4)))
        lines.append("")
    return "\n".join(lines) + "\n"


def jaspar_text(motifs):
    lines = []
    for m in motifs:
        lines.append(">%s %s" % (m.name, m.consensus or m.name))
        for b, letter in enumerate("ACGT"):
            lines.append("%s  [ %s ]" % (letter, " ".join("%4d" % c for c in m.counts[b])))
    return "".join(line + "\n" for line in lines)


def transfac_text(motifs, run_label):
    lines = []
    for m in motifs:
        lines += ["AC  %s" % m.name, "XX", "ID  %s" % m.name, "XX",
                  "DE  motif %d of cisprog %s, consensus %s" % (m.number, run_label, m.consensus), "XX",
                  "P0      A      C      G      T"]
        for j in range(m.width):
            col = [m.counts[b][j] for b in range(4)]
            letter = m.consensus[j].upper() if len(m.consensus) == m.width else "N"
            lines.append("%02d  %5d  %5d  %5d  %5d      %s" % ((j + 1,) + tuple(col) + (letter,)))
        lines += ["XX", "BA  %d sites" % m.nsites, "XX", "//"]
    return "".join(line + "\n" for line in lines)


class Scorer:
    """Log-odds of a site against the input's background, put on 0..1000
    between the lowest and the highest score the motif can give."""

    def __init__(self, motif, background, pseudo):
        freqs = motif.column_frequencies(pseudo)
        self.lo = [[math.log(f[b] / background[b]) for b in range(4)] for f in freqs]
        self.min = sum(min(col) for col in self.lo)
        self.max = sum(max(col) for col in self.lo)

    def __call__(self, text):
        s = sum(col["ACGT".index(c)] for col, c in zip(self.lo, text))
        if self.max - self.min < 1e-12:
            return 1000
        return int(round(1000 * (s - self.min) / (self.max - self.min)))


def json_text(doc):
    """Indented JSON with lists of numbers kept on one line each."""
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    text = re.sub(r"\[\s+(-?[\d.eE+-]+(?:,\s+-?[\d.eE+-]+)*)\s+\]",
                  lambda m: "[" + " ".join(m.group(1).split()) + "]", text)
    return text + "\n"


def build(args):
    run_dir = args.rundir
    info_path = os.path.join(run_dir, "info.txt")
    pssm, rows, records = runfiles.read_run(args.fasta, info_path, os.path.join(run_dir, "pssm.txt"))
    settings_file = runfiles.settings_path(run_dir)
    settings = runfiles.read_settings_near(run_dir)
    both = settings.get("both_strands")
    if both is None:
        both = any(s is not None and s.strand == "-" for r in rows for s in r.sites.values())
    pseudo = settings.get("pseudo", runfiles.DEFAULT_PSEUDO)
    background = runfiles.base_frequencies(records, both)

    # Sites in sequence order, as the site files list them; the site files,
    # where present, must agree with the input at the positions of info.txt.
    sites = {m.number: [] for m in pssm.motifs}
    for row, rec in zip(rows, records):
        for m in pssm.motifs:
            site = row.sites[m.number]
            if site is not None:
                sites[m.number].append((row, site, runfiles.site_text(rec, site)))
    for m in pssm.motifs:
        path = runfiles.site_file(run_dir, "sites", m.number)
        if not os.path.exists(path):
            continue
        listed = runfiles.read_site_file(path)
        found = [t for _, _, t in sites[m.number]]
        if listed != found:
            bad = next((i for i, (a, b) in enumerate(zip(listed, found)) if a != b), min(len(listed), len(found)))
            raise runfiles.RunFileError("%s line %d does not match the input at the position info.txt gives: "
                                        "is %s the run's input?" % (path, bad + 1, args.fasta))
        if len(listed) != m.nsites:
            raise runfiles.RunFileError("%s lists %d sites but pssm.txt counts %d" % (path, len(listed), m.nsites))

    # The exports carry each motif's informative core, its sites cut to it.
    table = runfiles.read_motif_table(run_dir)
    cores = [runfiles.core_motif(m, table.get(m.number)) for m in pssm.motifs]

    run_label = ("run %d" % pssm.run) if pssm.run is not None else os.path.basename(os.path.normpath(run_dir))
    bed = []
    site_list = []
    for m, core in zip(pssm.motifs, cores):
        score = Scorer(core, background, pseudo)
        for row, site, text in sites[m.number]:
            name = row.name or "seq%d" % row.index
            part = runfiles.core_site(site, table.get(m.number))
            value = score(runfiles.site_text(records[row.index - 1], part))
            bed.append((row.index, part.start, m.number,
                        "%s\t%d\t%d\t%s\t%d\t%s" % (name, part.start, part.end, m.name, value, part.strand)))
            site_list.append({"sequence": row.index, "name": name, "motif": m.number,
                              "start": site.start, "end": site.end, "strand": site.strand,
                              "site": text, "score": value})
    bed.sort(key=lambda b: b[:3])
    site_list.sort(key=lambda s: (s["sequence"], s["start"], s["motif"]))

    members = {}
    for row in rows:
        members.setdefault(row.program, []).append(row.index)
    programs = []
    for p in pssm.programs:
        programs.append({
            "program": p.number, "size": p.size, "members": members.get(p.number, []),
            "motifs": [{"motif": k, "carriers": c, "size": n, "rate": r}
                       for k, (c, n, r) in sorted(p.presence.items())]})
    for j in sorted(set(members) - {p.number for p in pssm.programs}):
        programs.append({"program": j, "size": len(members[j]), "members": members[j], "motifs": []})

    motifs = []
    for m in pssm.motifs:
        bits = m.information(pseudo)
        entry = {
            "motif": m.number, "name": m.name, "width": m.width, "sites": m.nsites,
            "consensus": m.consensus, "reverse_consensus": m.revconsensus,
            "information_bits": round(sum(bits), 6),
            "counts": {letter: m.counts[b] for b, letter in enumerate("ACGT")}}
        row = table.get(m.number)
        if row is not None:
            entry.update({
                "core_start": row.core_start + 1, "core_end": row.core_end,
                "core_consensus": row.core_consensus, "core_information_bits": row.bits,
                "significance": row.significance if row.assessed else None,
                "significant": row.significant if row.assessed else None,
                "similar_to": row.similar, "best_match": row.best_match or None,
                "match_score": row.match_score, "match_evalue": row.match_evalue or None})
        motifs.append(entry)

    doc = {
        "version": runfiles.cisprog_version(),
        "run": pssm.run,
        "run_directory": os.path.normpath(run_dir),
        "input_file": args.fasta,
        "program_directory": args.progdir,
        "settings_file": settings_file if settings else None,
        "settings": settings,
        "full_posterior": pssm.posterior,
        "sequences": len(rows),
        "background": {letter: round(q, 6) for letter, q in zip("ACGT", background)},
        "motifs": motifs,
        "programs": programs,
        "sequence_table": [{"sequence": r.index, "name": r.name, "header": r.header,
                            "length": len(records[r.index - 1]), "program": r.program}
                           for r in rows],
        "sites": site_list,
    }

    runfiles.write_file(os.path.join(run_dir, "motifs.meme"),
                        meme_text(cores, table, background, both, args.fasta))
    runfiles.write_file(os.path.join(run_dir, "motifs.jaspar"), jaspar_text(cores))
    runfiles.write_file(os.path.join(run_dir, "motifs.transfac"), transfac_text(cores, run_label))
    runfiles.write_file(os.path.join(run_dir, "sites.bed"), "".join(b[3] + "\n" for b in bed))
    runfiles.write_file(os.path.join(run_dir, "run.json"), json_text(doc))


def main():
    ap = runfiles.parser(PROG, DESCRIPTION)
    ap.add_argument("rundir", metavar="RUNDIR", help="the run directory")
    ap.add_argument("fasta", metavar="FASTA", help="the run's input file")
    ap.add_argument("progdir", metavar="PROGDIR", help="the directory of the cisprog program")
    build(ap.parse_args())


if __name__ == "__main__":
    runfiles.run_script(PROG, main)
