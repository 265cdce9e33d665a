#!/usr/bin/env python3
"""Exports the motifs and sites of a cisprog run in the formats other motif
tools read, and the whole run as one JSON document."""
import json
import math
import operator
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
  motifs.homer     HOMER's .motif format: per motif a header with its
                   consensus, name and log-odds detection threshold (natural
                   log against equal base frequencies, reached by one window of
                   random bases in 10,000), then one row of base probabilities
                   per column
  sites.bed        one line per site: sequence name (first word of its header),
                   0-based start, end, motif, score 0-1000, strand; genome
                   coordinates instead when every name has the form
                   chrom:start-end (as bedtools getfasta writes it, start
                   0-based, with "(+)" or "(-)" after it for -s)
  run.json         the cisprog version, settings (the long options in force
                   among them), motifs with their counts, cores, significance
                   and known matches, programs with their members, every site
                   and the known-motif enrichment, numbers as JSON numbers
                   (its JSON Schema: docs/run.schema.json)

Where the run directory holds motifs.tsv, the motif files carry each motif's
informative core (the columns it names) and the sites cut to it.
known_matches.tsv and known_enrichment.tsv are read where present.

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


# A HOMER motif's detection threshold: the log-odds score that a window of
# random bases of equal frequencies reaches with this chance.
HOMER_WINDOW_CHANCE = 1e-4
# Scores are summed on a grid of this many nats to find that threshold.
HOMER_GRID = 0.02


def homer_probabilities(motif, pseudo):
    """The core's smoothed base probabilities per column, as written."""
    return [[float("%.6f" % p) for p in col] for col in motif.column_frequencies(pseudo)]


def homer_threshold(columns, chance=HOMER_WINDOW_CHANCE, grid=HOMER_GRID):
    """The lowest log-odds score (natural log against 1/4 per base) that a
    window of random bases reaches with at most `chance`, from the exact
    distribution of the window score on a grid; the motif's highest score
    when even that is more likely."""
    scores = [[round(math.log(max(p, 1e-9) / 0.25) / grid) for p in col] for col in columns]
    low = sum(min(col) for col in scores)
    dist = [1.0]  # dist[i]: chance of the summed score low + i, over the columns so far
    for col in scores:
        lo = min(col)
        new = [0.0] * (len(dist) + max(col) - lo)
        quarter = [q / 4 for q in dist]
        for s in col:
            at = s - lo
            new[at:at + len(dist)] = map(operator.add, new[at:at + len(dist)], quarter)
        dist = new
    tail = 0.0
    for i in range(len(dist) - 1, -1, -1):
        if tail + dist[i] > chance:
            return (low + i + 1) * grid if i + 1 < len(dist) else (low + i) * grid
        tail += dist[i]
    return low * grid


def homer_text(motifs, pseudo):
    lines = []
    for m in motifs:
        columns = homer_probabilities(m, pseudo)
        lines.append(">%s\t%s\t%.3f" % (m.consensus or m.name, m.name, homer_threshold(columns)))
        lines += ["\t".join("%.6f" % p for p in col) for col in columns]
    return "".join(line + "\n" for line in lines)


# A sequence name as bedtools getfasta writes it: chrom:start-end (start
# 0-based), "(+)" or "(-)" after it with -s, "name::" before it with -name.
_REGION = re.compile(r"^(?:.*::)?(\S+):(\d+)-(\d+)(?:\(([+-])\))?$")


class Region:
    __slots__ = ("chrom", "start", "end", "reverse")

    def __init__(self, chrom, start, end, reverse):
        self.chrom, self.start, self.end, self.reverse = chrom, start, end, reverse

    def place(self, start, end, strand):
        """A site's forward span in the sequence as genome span and strand;
        a sequence taken from the minus strand reads the genome backwards."""
        if not self.reverse:
            return self.start + start, self.start + end, strand
        return self.end - end, self.end - start, "-" if strand == "+" else "+"


def genome_regions(rows, records):
    """Each sequence's genome region when every name gives one that its
    length fits, else None (the BED then gives positions in the sequences)."""
    regions = []
    for row, rec in zip(rows, records):
        m = _REGION.match(row.name)
        if m is None or int(m.group(3)) - int(m.group(2)) != len(rec):
            return None
        regions.append(Region(m.group(1), int(m.group(2)), int(m.group(3)), m.group(4) == "-"))
    return regions or None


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


class NumberText(str):
    """A number kept as the text the run's files give it, written into the
    JSON as a number: an expected value below what a float holds (1.0e-400)
    stays exact."""


_NUMBER = re.compile(r"^-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?$")
_NUMBER_MARK = "\u0001number:"


def number_text(text):
    """A figure of motifs.tsv for the JSON document: a NumberText, or None
    for an empty field."""
    if not text:
        return None
    if not _NUMBER.match(text):
        raise runfiles.RunFileError("motifs.tsv: %r is not a number" % text)
    return NumberText(text)


def json_text(doc):
    """Indented JSON with lists of numbers kept on one line each and the
    NumberTexts as bare numbers."""
    def mark(value):
        if isinstance(value, NumberText):
            return _NUMBER_MARK + value
        if isinstance(value, dict):
            return {k: mark(v) for k, v in value.items()}
        if isinstance(value, list):
            return [mark(v) for v in value]
        return value
    text = json.dumps(mark(doc), indent=1, ensure_ascii=False)
    text = re.sub(r'"%s([^"]*)"' % re.escape(json.dumps(_NUMBER_MARK)[1:-1]), r"\1", text)
    text = re.sub(r"\[\s+(-?[\d.eE+-]+(?:,\s+-?[\d.eE+-]+)*)\s+\]",
                  lambda m: "[" + " ".join(m.group(1).split()) + "]", text)
    return text + "\n"


def build(args):
    run_dir = args.rundir
    info_path = os.path.join(run_dir, "info.txt")
    pssm, rows, records = runfiles.read_run(args.fasta, info_path, os.path.join(run_dir, "pssm.txt"))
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
    regions = genome_regions(rows, records)
    bed = []
    site_list = []
    for m, core in zip(pssm.motifs, cores):
        score = Scorer(core, background, pseudo)
        for row, site, text in sites[m.number]:
            name = row.name or "seq%d" % row.index
            part = runfiles.core_site(site, table.get(m.number))
            value = score(runfiles.site_text(records[row.index - 1], part))
            entry = {"sequence": row.index, "name": name, "motif": m.number,
                     "start": site.start, "end": site.end, "strand": site.strand,
                     "site": text, "score": value}
            if regions is None:
                key = (row.index, part.start, m.number)
                fields = (name, part.start, part.end, part.strand)
            else:
                region = regions[row.index - 1]
                start, end, strand = region.place(part.start, part.end, part.strand)
                key = (region.chrom, start, m.number)
                fields = (region.chrom, start, end, strand)
                entry["genome"] = dict(zip(("chrom", "start", "end", "strand"),
                                           (region.chrom,) + region.place(site.start, site.end, site.strand)))
            bed.append((key, "%s\t%d\t%d\t%s\t%d\t%s" % (fields[:3] + (m.name, value, fields[3]))))
            site_list.append(entry)
    bed.sort(key=lambda b: b[0])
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

    known_matches = runfiles.read_known_matches(run_dir) or {}
    motifs = []
    for m in pssm.motifs:
        bits = m.information(pseudo)
        entry = {
            "motif": m.number, "name": m.name, "width": m.width, "sites": m.nsites,
            "consensus": m.consensus, "reverse_consensus": m.revconsensus,
            "information_bits": round(sum(bits), 6),
            "counts": {letter: m.counts[b] for b, letter in enumerate("ACGT")},
            "programs": pssm.carriers_of(m.number)}
        row = table.get(m.number)
        if row is not None:
            entry.update({
                "core_start": row.core_start + 1, "core_end": row.core_end,
                "core_consensus": row.core_consensus, "core_information_bits": row.bits,
                "significance": number_text(row.significance),
                "significant": row.significant if row.assessed else None,
                "similar_to": row.similar, "best_match": row.best_match or None,
                "match_score": row.match_score, "match_offset": row.match_offset,
                "match_strand": row.match_strand or None,
                "match_evalue": number_text(row.match_evalue)})
        if m.number in known_matches:
            entry["known_matches"] = [
                {"rank": k.rank, "id": k.id, "name": k.name, "url": runfiles.matrix_url(k.id),
                 "collection": k.collection, "evalue": number_text(k.evalue), "score": k.score,
                 "offset": k.offset, "strand": k.strand}
                for k in known_matches[m.number]]
        motifs.append(entry)

    # The document names no directory of the run's own: a run directory is
    # renamed bestSolution, and a part's runs are moved by the merge.
    doc = {
        "version": runfiles.cisprog_version(),
        "run": pssm.run,
        "input_file": args.fasta,
        "program_directory": args.progdir,
        "settings": settings,
        "full_posterior": pssm.posterior,
        "sequences": len(rows),
        "coordinates": "sequence" if regions is None else "genome",
        "background": {letter: round(q, 6) for letter, q in zip("ACGT", background)},
        "motifs": motifs,
        "programs": programs,
        "sequence_table": [{"sequence": r.index, "name": r.name, "header": r.header,
                            "length": len(records[r.index - 1]), "program": r.program}
                           for r in rows],
        "sites": site_list,
    }

    enrichment = runfiles.read_enrichment(run_dir)
    if enrichment is not None:
        doc["known_enrichment"] = [
            {"id": e.id, "name": e.name, "url": runfiles.matrix_url(e.id), "collection": e.collection,
             "width": e.width, "threshold": e.threshold, "input_sequences": e.input_sequences,
             "input_carriers": e.input_carriers, "shuffled_sequences": e.shuffled_sequences,
             "shuffled_carriers": e.shuffled_carriers, "p_value": number_text(e.p_value),
             "q_value": number_text(e.q_value), "evalue": number_text(e.evalue),
             "enriched": e.enriched}
            for e in enrichment]

    runfiles.write_file(os.path.join(run_dir, "motifs.meme"),
                        meme_text(cores, table, background, both, args.fasta))
    runfiles.write_file(os.path.join(run_dir, "motifs.jaspar"), jaspar_text(cores))
    runfiles.write_file(os.path.join(run_dir, "motifs.transfac"), transfac_text(cores, run_label))
    runfiles.write_file(os.path.join(run_dir, "motifs.homer"), homer_text(cores, pseudo))
    runfiles.write_file(os.path.join(run_dir, "sites.bed"), "".join(b[1] + "\n" for b in bed))
    runfiles.write_file(os.path.join(run_dir, "run.json"), json_text(doc))


def main():
    ap = runfiles.parser(PROG, DESCRIPTION)
    ap.add_argument("rundir", metavar="RUNDIR", help="the run directory")
    ap.add_argument("fasta", metavar="FASTA", help="the run's input file")
    ap.add_argument("progdir", metavar="PROGDIR", help="the directory of the cisprog program")
    build(ap.parse_args())


if __name__ == "__main__":
    runfiles.run_script(PROG, main)
