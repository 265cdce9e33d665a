#!/usr/bin/env python3
"""Readers for the files of a cisprog run directory, shared by every
post-processing script: the input FASTA, settings.txt, pssm.txt, info.txt,
posteriors.txt and the site files. Standard library only, so that every script
can at least report what is wrong without any extra package.

Every reader raises RunFileError with a one-line message; run_script() turns
that (and a missing library) into one line on the error stream and exit 1.

Run as a program (`runfiles.py tables RUNDIR`), it prints what the R plots
need as tab-separated tables, so that R parses none of the run's files itself.
"""
import argparse
import gzip
import math
import os
import re
import sys
import zlib

LETTERS = "ACGT"
COMPLEMENT = str.maketrans("ACGTacgt", "TGCAtgca")
DEFAULT_PSEUDO = 0.1


class RunFileError(Exception):
    """A file of the run is missing, unreadable or not in the expected form."""


class MissingLibrary(Exception):
    """An optional library is not installed; the text says what to install.
    `said`: cisprog already said so when the analysis started (it names what
    it said in CISPROG_SAID_MISSING), so it need not be said for every run."""

    def __init__(self, text, library):
        super().__init__(text)
        self.said = library in os.environ.get("CISPROG_SAID_MISSING", "").split(",")


def revcomp(text):
    return text.translate(COMPLEMENT)[::-1]


def describe_os_error(path, err):
    reason = err.strerror or str(err)
    return "cannot read %s: %s" % (path, reason)


def read_bytes(path):
    try:
        with open(path, "rb") as fh:
            return fh.read()
    except OSError as err:
        raise RunFileError(describe_os_error(path, err)) from None


def read_lines(path):
    """Lines split at line feeds only (the run's files never use other line ends)."""
    data = read_bytes(path).decode("utf-8", errors="replace")
    lines = data.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def display_text(raw):
    """Header bytes (held one character per byte) as readable text."""
    return raw.encode("latin-1").decode("utf-8", errors="replace")


def cisprog_version():
    """The version of the cisprog build these scripts belong to, from the
    version.txt the build writes beside them; None beside no build."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "version.txt")
    try:
        with open(path) as fh:
            return fh.read().strip() or None
    except OSError:
        return None


# --- input FASTA --------------------------------------------------------------

class Record:
    __slots__ = ("header", "seq")

    def __init__(self, header, seq):
        self.header = header  # text after ">" without the line end
        self.seq = seq        # every character of the record, one per stored position

    @property
    def name(self):
        words = self.header.split()
        return words[0] if words else ""

    def __len__(self):
        return len(self.seq)


def read_fasta(path):
    """Records as the program stores them: a ">" outside a header starts a
    record, the rest of that line is its header, and every other character but
    the line end (a line feed, with a carriage return right before it) is one
    sequence position (so positions in info.txt index straight into
    Record.seq). gzip input is recognised by its magic bytes; tabs in headers
    read as blanks, as info.txt writes them."""
    if path == "-":
        raise RunFileError("the run's input was the standard input, which cannot be read "
                           "a second time; give the input as a file to have this")
    data = read_bytes(path)
    if data[:2] == b"\x1f\x8b":
        try:
            data = gzip.decompress(data)
        except (OSError, EOFError, zlib.error) as err:
            raise RunFileError("%s: %s" % (path, err)) from None
    data = data.decode("latin-1").replace("\r\n", "\n")
    records = []
    pos = data.find(">")
    while pos != -1:
        eol = data.find("\n", pos + 1)
        if eol == -1:
            records.append(Record(header_text(data[pos + 1:]), ""))
            break
        nxt = data.find(">", eol + 1)
        body = data[eol + 1:] if nxt == -1 else data[eol + 1:nxt]
        records.append(Record(header_text(data[pos + 1:eol]), body.replace("\n", "")))
        pos = nxt
    return records


def header_text(raw):
    return display_text(raw).replace("\t", " ")


def base_frequencies(records, both_strands):
    """Letter frequencies of the input; with both strands searched the
    reverse complement counts too, which makes A = T and C = G."""
    counts = [0, 0, 0, 0]
    for rec in records:
        s = rec.seq.upper()
        for b, letter in enumerate(LETTERS):
            counts[b] += s.count(letter)
    if both_strands:
        at = counts[0] + counts[3]
        cg = counts[1] + counts[2]
        counts = [at, cg, cg, at]
    total = sum(counts)
    if total == 0:
        return [0.25] * 4
    return [c / total for c in counts]


# --- settings.txt -------------------------------------------------------------

_SETTING_LINES = [
    ("Name of input file", "input_file", str),
    ("Maximum number of regulatory programs", "max_programs", int),
    ("Maximum number of motifs", "max_motifs", int),
    ("Maximum number of iterations per run", "iterations", int),
    ("Number of distinct runs", "runs", int),
    ("Starting width of each motif", "start_width", int),
    ("Minimum width of a motif", "min_width", int),
    ("Maximum width of a motif", "max_width", int),
    ("Initial probability of a motif in a sequence", "initial_motif_probability", float),
    ("Minimum number of sites to create a motif", "min_sites", int),
    ("Minimum number of sequences to create a regulatory program", "min_sequences", int),
    ("Pseudocount for the PWMs", "pseudo", float),
    ("Pseudocount for the regulatory programs", "pseudo_gamma", float),
    ("Pseudocount for module to have a PWM", "pseudo_present", float),
    ("Pseudocount for module to NOT have a PWM", "pseudo_absent", float),
    ("Order of the background Markov model", "background_order", int),
]
_SETTING_FLAGS = [
    ("Will print all log posteriors", "posterior_trace", True),
    ("Will not print much", "progress_file", False),
    ("Will print progress", "progress_file", True),
    ("Will look on both strands", "both_strands", True),
    ("Will look only on one strand", "both_strands", False),
    ("Will remove motifs with low information content", "remove_low_information", True),
    ("Will NOT remove motifs with low information content", "remove_low_information", False),
]
_SETTING_PATTERNS = [
    (re.compile(r"^Likelihood must not improve for (-?\d+) iterations"), "convergence"),
    (re.compile(r"^Will use (-?\d+) cores"), "threads"),
    (re.compile(r"^Will use (-?\d+) as the primary seed"), "seed"),
]
# The long options: settings.txt names each only when it is in force. Each row
# is the line's pattern, the settings key, the option and its value when
# absent; a pattern with a group carries the option's value.
LONG_OPTIONS = [
    (re.compile(r"^Will discover motifs with the recommended pipeline$"), "discover", "--discover", False),
    (re.compile(r"^Will score models by the exact collapsed posterior$"), "exact", "--exact", False),
    (re.compile(r"^Will search for the seeded motif from (\d+) starts$"), "seeded_starts",
     "--seeded-starts", 0),
]


def settings_path(run_dir):
    """settings.txt lives in the output directory, the parent of every run directory."""
    parent = os.path.dirname(os.path.normpath(run_dir))
    return os.path.join(parent, "settings.txt")


def read_settings(path):
    """The settings as numbers, flags and texts by key; every long option has
    its key (its value when absent), and lines this reader does not know are
    kept under "other_lines"."""
    settings = {}
    other = []
    for line in read_lines(path):
        if _read_long_option(line, settings):
            continue
        for label, key, conv in _SETTING_LINES:
            m = re.match(re.escape(label) + r"\s*: (.*)$", line)
            if m:
                try:
                    settings[key] = conv(m.group(1)) if conv is str else conv(m.group(1).strip())
                except ValueError:
                    raise RunFileError("%s: cannot read the value of %r" % (path, label)) from None
                break
        else:
            known = False
            for prefix, key, value in _SETTING_FLAGS:
                if line.startswith(prefix):
                    settings[key] = value
                    known = True
                    break
            for pattern, key in _SETTING_PATTERNS:
                m = pattern.match(line)
                if m:
                    settings[key] = int(m.group(1))
                    known = True
            if not known and line.strip():
                other.append(line)
    for _, key, _, absent in LONG_OPTIONS:
        settings.setdefault(key, absent)
    if other:
        settings["other_lines"] = other
    return settings


def _read_long_option(line, settings):
    for pattern, key, _, _ in LONG_OPTIONS:
        m = pattern.match(line)
        if m:
            settings[key] = int(m.group(1)) if m.groups() else True
            return True
    return False


def long_option_words(settings):
    """The long options in force, as command-line words."""
    words = []
    for _, key, option, absent in LONG_OPTIONS:
        value = settings.get(key, absent)
        if value is True:
            words.append(option)
        elif value not in (False, absent):
            words += [option, str(value)]
    return words


def read_settings_near(run_dir):
    """The settings of the output directory holding run_dir, or {} when there are none."""
    path = settings_path(run_dir)
    if not os.path.isfile(path):
        return {}
    return read_settings(path)


# --- pssm.txt -----------------------------------------------------------------

class Motif:
    def __init__(self, number, nsites, counts):
        self.number = number        # slot number, as in the file names
        self.nsites = nsites
        self.counts = counts        # counts[b][j]: sites with base b in column j
        self.consensus = ""
        self.revconsensus = ""

    @property
    def width(self):
        return len(self.counts[0])

    @property
    def label(self):
        return "%02d" % self.number

    @property
    def name(self):
        return "motif_%d" % self.number

    def column_frequencies(self, pseudo):
        """Frequencies as the program computes them, pseudocounts included."""
        total = self.nsites + 4 * pseudo
        return [[(self.counts[b][j] + pseudo) / total for b in range(4)]
                for j in range(self.width)]

    def information(self, pseudo):
        """Bits per column: 2 + sum p log2 p over the column's frequencies."""
        bits = []
        for col in self.column_frequencies(pseudo):
            bits.append(2.0 + sum(p * math.log2(p) for p in col if p > 0))
        return bits


class Program:
    def __init__(self, number, size):
        self.number = number
        self.size = size
        self.presence = {}          # motif number -> (carriers, program size, smoothed rate)


# A program is defined by (carries) a motif that at least this share of its
# sequences have a site of.
DEFINING_SHARE = 0.5


class Pssm:
    def __init__(self):
        self.num_sequences = 0
        self.num_programs = 0
        self.num_motifs = 0
        self.widths = []
        self.programs = []
        self.motifs = []
        self.run = None
        self.posterior = None
        self.evidence = None  # written by runs ranked by their evidence

    def motif(self, number):
        for m in self.motifs:
            if m.number == number:
                return m
        return None

    def defining(self, program):
        """The motifs that define a program, by number."""
        return [k for k, (c, n, _) in sorted(program.presence.items()) if n and c / n >= DEFINING_SHARE]

    def carriers_of(self, motif_number):
        """The programs a motif defines, by number."""
        return [p.number for p in self.programs if motif_number in self.defining(p)]


_HEAD = [
    ("num_sequences", re.compile(r"^Number of sequences: (\d+)$")),
    ("num_programs", re.compile(r"^Number of programs: (\d+)$")),
    ("num_motifs", re.compile(r"^Number of motifs: (\d+)$")),
]
_WIDTHS = re.compile(r"^Motif widths: ((?:\d+ )*)$")
_PROGRAM = re.compile(r"^Program (\d+): total (-?[\d.]+)$")
_PRESENCE = re.compile(r"^ motif #(\d+): (-?[\d.]+) of (-?[\d.]+) \((\S+) posterior\)$")
_MOTIF = re.compile(r"^Motif #(\d+)$")
_MOTIF_SITES = re.compile(r"^total sequences (-?[\d.]+)$")
_ROW = re.compile(r"^([ACGT])\t\[ ((?:\S+\t)*)\]$")
_CONSENSUS = re.compile(r"^Motif #(\d+); total sequences (-?[\d.]+); (\S*) / (\S*)$")
_POSTERIOR = re.compile(r"^Full posterior for run (-?\d+) is (\S+)$")
_EVIDENCE = re.compile(r"^Evidence for run (-?\d+) is (\S+)$")


def _count(text):
    """Counts are printed with "%0.0f" or "%0.1f"; they are whole numbers."""
    return int(round(float(text)))


def read_pssm(path):
    lines = read_lines(path)
    p = Pssm()

    def fail(lineno, what):
        raise RunFileError("%s: line %d: %s" % (path, lineno + 1, what))

    def number(lineno, text, figure):
        try:
            return float(text)
        except ValueError:
            fail(lineno, "the %s is not a number" % figure)

    if len(lines) < 4:
        raise RunFileError("%s: too short for a model summary" % path)
    for i, (key, pattern) in enumerate(_HEAD):
        m = pattern.match(lines[i])
        if not m:
            fail(i, "expected %r" % pattern.pattern.strip("^$").split(":")[0])
        setattr(p, key, int(m.group(1)))
    m = _WIDTHS.match(lines[3])
    if not m:
        fail(3, "expected 'Motif widths:'")
    p.widths = [int(w) for w in m.group(1).split()]

    i = 4
    program = None
    while i < len(lines):
        line = lines[i]
        if line == "":
            i += 1
            continue
        m = _PROGRAM.match(line)
        if m:
            program = Program(int(m.group(1)), _count(m.group(2)))
            p.programs.append(program)
            i += 1
            continue
        m = _PRESENCE.match(line)
        if m:
            if program is None:
                fail(i, "motif presence line outside a program block")
            program.presence[int(m.group(1))] = (_count(m.group(2)), _count(m.group(3)),
                                                 float(m.group(4)))
            i += 1
            continue
        m = _MOTIF.match(line)
        if m:
            if i + 6 > len(lines):
                fail(i, "count matrix cut short")
            ms = _MOTIF_SITES.match(lines[i + 1])
            if not ms:
                fail(i + 1, "expected 'total sequences'")
            counts = []
            for b in range(4):
                mr = _ROW.match(lines[i + 2 + b])
                if not mr or mr.group(1) != LETTERS[b]:
                    fail(i + 2 + b, "expected the %s row of a count matrix" % LETTERS[b])
                try:
                    counts.append([_count(v) for v in mr.group(2).split("\t") if v])
                except ValueError:
                    fail(i + 2 + b, "a count is not a number")
            if len({len(r) for r in counts}) != 1:
                fail(i, "rows of unequal length")
            p.motifs.append(Motif(int(m.group(1)), _count(ms.group(1)), counts))
            i += 6
            continue
        m = _CONSENSUS.match(line)
        if m:
            motif = p.motif(int(m.group(1)))
            if motif is None:
                fail(i, "consensus of a motif without a count matrix")
            motif.consensus, motif.revconsensus = m.group(3), m.group(4)
            i += 1
            continue
        m = _POSTERIOR.match(line)
        if m:
            p.run, p.posterior = int(m.group(1)), number(i, m.group(2), "full posterior")
            i += 1
            continue
        m = _EVIDENCE.match(line)
        if m:
            p.evidence = number(i, m.group(2), "evidence")
            i += 1
            continue
        fail(i, "unexpected line %r" % line[:60])

    if len(p.motifs) != p.num_motifs:
        raise RunFileError("%s: %d motifs announced but %d count matrices found"
                           % (path, p.num_motifs, len(p.motifs)))
    if [m.width for m in p.motifs] != p.widths:
        raise RunFileError("%s: the motif widths do not match the count matrices" % path)
    return p


# --- info.txt -----------------------------------------------------------------

class Site:
    __slots__ = ("sequence", "motif", "start", "width", "strand")

    def __init__(self, sequence, motif, start, width, strand):
        self.sequence = sequence    # 1-based sequence number
        self.motif = motif          # motif slot number
        self.start = start          # 0-based forward position of the leftmost base
        self.width = width
        self.strand = strand        # "+" or "-"

    @property
    def end(self):
        return self.start + self.width


class SequenceRow:
    __slots__ = ("index", "header", "program", "sites")

    def __init__(self, index, header, program, sites):
        self.index = index
        self.header = header
        self.program = program
        self.sites = sites          # motif number -> Site or None

    @property
    def name(self):
        words = self.header.split()
        return words[0] if words else ""


def read_info(path, pssm):
    """One row per sequence: number, header, program, one field per motif of
    pssm (in its order): NA, a forward start, or "-" and the forward start of
    a reverse-strand site. The header may itself hold tabs, so the fields are
    counted from both ends."""
    motifs = pssm.motifs
    nm = len(motifs)
    rows = []
    for lineno, line in enumerate(read_lines(path)):
        fields = line.split("\t")
        if len(fields) < nm + 4 or fields[-1] != "":
            raise RunFileError("%s: line %d: expected %d tab-separated fields"
                               % (path, lineno + 1, nm + 3))
        fields.pop()
        try:
            index = int(fields[0])
            program = int(fields[-nm - 1])
        except ValueError:
            raise RunFileError("%s: line %d: sequence or program number is not a number"
                               % (path, lineno + 1)) from None
        if index != lineno + 1:
            raise RunFileError("%s: line %d: numbered %d" % (path, lineno + 1, index))
        header = "\t".join(fields[1:len(fields) - nm - 1])
        sites = {}
        for motif, field in zip(motifs, fields[len(fields) - nm:]):
            if field == "NA":
                sites[motif.number] = None
                continue
            strand = "-" if field.startswith("-") else "+"
            try:
                start = int(field.lstrip("-"))
            except ValueError:
                raise RunFileError("%s: line %d: site position %r is not a number"
                                   % (path, lineno + 1, field)) from None
            sites[motif.number] = Site(index, motif.number, start, motif.width, strand)
        rows.append(SequenceRow(index, header, program, sites))
    return rows


def check_against_input(rows, records, info_path, fasta_path):
    """The FASTA must be the run's input: same records, same headers."""
    if len(rows) != len(records):
        raise RunFileError("%s holds %d sequences but %s %d: is it the run's input?"
                           % (fasta_path, len(records), info_path, len(rows)))
    for row, rec in zip(rows, records):
        if row.header != rec.header:
            raise RunFileError("sequence %d is headed %r in %s but %r in %s: is it the run's input?"
                               % (row.index, rec.header[:40], fasta_path, row.header[:40], info_path))
        for site in row.sites.values():
            if site is not None and site.end > len(rec):
                raise RunFileError("a site of motif %d ends at %d, beyond sequence %d of %s"
                                   % (site.motif, site.end, row.index, fasta_path))


def read_run(fasta_path, info_path, pssm_path):
    """pssm.txt, info.txt and the input, checked against one another:
    (Pssm, [SequenceRow], [Record])."""
    pssm = read_pssm(pssm_path)
    rows = read_info(info_path, pssm)
    records = read_fasta(fasta_path)
    check_against_input(rows, records, info_path, fasta_path)
    return pssm, rows, records


def site_text(record, site):
    """The site as it reads on its own strand, which is how the site files hold it."""
    window = record.seq[site.start:site.end].upper()
    return window if site.strand == "+" else revcomp(window)


# --- motifs.tsv -----------------------------------------------------------------

class MotifTableRow:
    """One motif of motifs.tsv: its core (0-based columns core_start up to
    core_end, exclusive), significance and neighbours."""

    def __init__(self, fields):
        self.number = int(fields["motif"])
        self.core_start = int(fields["core_start"]) - 1
        self.core_end = int(fields["core_end"])
        self.core_consensus = fields["core_consensus"]
        self.bits = float(fields["information_bits"])
        self.significance = fields["significance"]
        # Left empty in a run directory other than the analysis's best: the
        # significance is computed for that one only.
        self.assessed = self.significance != ""
        self.significant = fields["significant"] == "yes"
        self.similar = [int(n) for n in fields["similar_to"].split(",") if n]
        self.best_match = fields.get("best_match", "")
        self.match_score = float(fields["match_score"]) if fields.get("match_score") else None
        self.match_offset = int(fields["match_offset"]) if fields.get("match_offset") else None
        self.match_strand = fields.get("match_strand", "")
        # Tables written before the match had an E-value lack the column.
        self.match_evalue = fields.get("match_evalue", "")
        # Tables written before low-complexity motifs were marked lack it.
        self.low_complexity = fields.get("low_complexity", "") == "yes"

    @property
    def significance_value(self):
        """The figure as a float, for sorting (last when not computed)."""
        return expected_value(self.significance) if self.assessed else float("inf")

    @property
    def match_evalue_value(self):
        """The match's E-value as a float, None without one."""
        return expected_value(self.match_evalue) if self.match_evalue else None


def expected_value(text):
    """An expected number of motifs.tsv as a float; a mantissa-exponent text
    below what a float holds counts as 0."""
    try:
        return float(text)
    except ValueError:
        return 0.0


def read_motif_table(run_dir):
    """motif number -> MotifTableRow from RUNDIR/motifs.tsv; {} without it."""
    rows = _read_table(os.path.join(run_dir, "motifs.tsv"), MotifTableRow)
    return {row.number: row for row in rows or []}


def _read_table(path, row_type):
    """The rows of a tab-separated table with a header row, one row_type
    each; None when the file is not there."""
    if not os.path.exists(path):
        return None
    lines = read_lines(path)
    if not lines:
        return []
    header = lines[0].split("\t")
    rows = []
    for lineno, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        try:
            rows.append(row_type(dict(zip(header, line.split("\t")))))
        except (KeyError, ValueError):
            raise RunFileError("%s: line %d: not a row of this table" % (path, lineno)) from None
    return rows


class KnownMatchRow:
    """One known match of a motif (known_matches.tsv), with the known matrix."""

    def __init__(self, fields):
        self.motif = int(fields["motif"])
        self.rank = int(fields["rank"])
        self.id = fields["id"]
        self.name = fields["name"]
        self.collection = fields["collection"]
        self.evalue = fields["evalue"]
        self.score = float(fields["score"])
        self.offset = int(fields["offset"])
        self.strand = fields["strand"]
        self.frequencies = [[float(v) for v in col.split(",")] for col in fields["frequencies"].split()]
        if any(len(col) != 4 for col in self.frequencies):
            raise ValueError("a column of the known matrix without four frequencies")

    @property
    def evalue_value(self):
        return expected_value(self.evalue)


def read_known_matches(run_dir):
    """motif number -> [KnownMatchRow], the best first; None without the file."""
    rows = _read_table(os.path.join(run_dir, "known_matches.tsv"), KnownMatchRow)
    if rows is None:
        return None
    matches = {}
    for row in sorted(rows, key=lambda r: (r.motif, r.rank)):
        matches.setdefault(row.motif, []).append(row)
    return matches


class EnrichmentRow:
    """One known matrix of known_enrichment.tsv."""

    def __init__(self, fields):
        self.rank = int(fields["rank"])
        self.id = fields["id"]
        self.name = fields["name"]
        self.collection = fields["collection"]
        self.width = int(fields["width"])
        self.threshold = float(fields["threshold"])
        self.input_carriers = int(fields["input_carriers"])
        self.input_sequences = int(fields["input_sequences"])
        self.shuffled_carriers = int(fields["shuffled_carriers"])
        self.shuffled_sequences = int(fields["shuffled_sequences"])
        self.p_value = fields["p_value"]
        self.q_value = fields["q_value"]
        self.evalue = fields["evalue"]
        self.enriched = fields["enriched"] == "yes"


def read_enrichment(run_dir):
    """The rows of known_enrichment.tsv, most enriched first; None without it."""
    return _read_table(os.path.join(run_dir, "known_enrichment.tsv"), EnrichmentRow)


_JASPAR_ID = re.compile(r"^MA\d{4}\.\d+$")


def matrix_url(identifier):
    """The page of a JASPAR matrix, by its identifier; None for others."""
    if _JASPAR_ID.match(identifier):
        return "https://jaspar.elixir.no/matrix/%s/" % identifier
    return None


def core_motif(motif, row):
    """The motif cut to its core (the motif itself without a table row)."""
    if row is None:
        return motif
    core = Motif(motif.number, motif.nsites, [c[row.core_start:row.core_end] for c in motif.counts])
    core.consensus = row.core_consensus
    core.revconsensus = revcomp(row.core_consensus.upper()) if row.core_consensus else ""
    return core


def core_site(site, row):
    """The part of a site that the motif's core covers, on the forward strand."""
    if row is None:
        return site
    width = row.core_end - row.core_start
    # Column j of a reverse-strand site lies at forward position start + w-1-j.
    first = row.core_start if site.strand == "+" else site.width - row.core_end
    return Site(site.sequence, site.motif, site.start + first, width, site.strand)


# --- posteriors.txt -------------------------------------------------------------

def read_trace(path):
    """(step, value, phase) per line of the posterior trace. A phase starts
    where the step count falls back: "-1" starts the sampling phase, later
    phases count from 0, and a run of hill-climbing sweeps prints 0 each time,
    so "0 0 1" starts a phase at its second 0."""
    steps = []
    for lineno, line in enumerate(read_lines(path)):
        if line == "":
            continue
        parts = line.split(" ")
        if len(parts) != 2:
            raise RunFileError("%s: line %d: expected a step and a posterior" % (path, lineno + 1))
        try:
            steps.append((int(parts[0]), float(parts[1])))
        except ValueError:
            raise RunFileError("%s: line %d: a step or posterior is not a number"
                               % (path, lineno + 1)) from None
    trace = []
    phase = 0
    for i, (step, value) in enumerate(steps):
        prev = steps[i - 1][0] if i > 0 else None
        nxt = steps[i + 1][0] if i + 1 < len(steps) else None
        if (i == 0 or step == -1 or (prev != -1 and step < prev)
                or (step == 0 and prev == 0 and nxt == 1)):
            phase += 1
        trace.append((step, value, phase))
    return trace


# --- site files ---------------------------------------------------------------

_SITE_FILE = re.compile(r"^sites_(\d+)\.txt$")


def site_file(run_dir, stem, number):
    return os.path.join(run_dir, "%s_%02d.txt" % (stem, number))


def site_file_numbers(run_dir):
    try:
        names = os.listdir(run_dir)
    except OSError as err:
        raise RunFileError("cannot read directory %s: %s" % (run_dir, err.strerror)) from None
    return sorted(int(m.group(1)) for m in map(_SITE_FILE.match, names) if m)


def read_site_file(path):
    """The sites of one motif, one per line, all of one width, letters A, C, G, T."""
    sites = read_lines(path)
    for lineno, s in enumerate(sites):
        if not s or s.strip(LETTERS):
            raise RunFileError("%s: line %d: a site holds letters other than A, C, G, T"
                               % (path, lineno + 1))
        if len(s) != len(sites[0]):
            raise RunFileError("%s: line %d: sites of unequal width" % (path, lineno + 1))
    return sites


# --- output and the common script frame ----------------------------------------

def make_dir(path):
    try:
        os.makedirs(path, exist_ok=True)
    except OSError as err:
        raise RunFileError("cannot create directory %s: %s" % (path, err.strerror)) from None


def write_file(path, data):
    """Writes through a temporary name, so a failed write never leaves half a file."""
    tmp = path + ".part"
    mode = "wb" if isinstance(data, bytes) else "w"
    try:
        with open(tmp, mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": "\n"})) as fh:
            fh.write(data)
        os.replace(tmp, path)
    except OSError as err:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise RunFileError("cannot write %s: %s" % (path, err.strerror)) from None


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.exit(2, "%s: %s (see --help)\n" % (self.prog, message))


def parser(prog, description, epilog=None):
    return _Parser(prog=prog, description=description, epilog=epilog,
                   formatter_class=argparse.RawDescriptionHelpFormatter)


def need_matplotlib():
    """pyplot on the file-only backend, or MissingLibrary with what to install."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt  # noqa: F401
    except ImportError as err:
        raise MissingLibrary("needs the Python library matplotlib, which %s cannot import (%s); "
                             "install it for that interpreter (Debian: python3-matplotlib) or "
                             "name one that has it in CISPROG_PYTHON, e.g. CISPROG_PYTHON=/usr/bin/python3"
                             % (sys.executable or "python3", err), "matplotlib") from None
    return plt


def run_script(prog, main):
    """Runs main(); every failure becomes one line on the error stream and exit 1."""
    try:
        main()
    except (RunFileError, MissingLibrary) as err:
        if not getattr(err, "said", False):
            sys.stderr.write("%s: %s\n" % (prog, err))
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
    except Exception as err:  # a fault of the script itself: still one line
        sys.stderr.write("%s: internal error: %s: %s\n" % (prog, type(err).__name__, err))
        sys.exit(1)


# --- tables for the R plots ------------------------------------------------------

def sequence_lengths(run_dir, count):
    """Lengths from the input named in settings.txt (relative to the working
    directory, as cisprog was given it), else from summary.tsv; None when
    neither is there or fits the run's sequence count."""
    try:
        name = read_settings_near(run_dir).get("input_file")
        if name:
            records = read_fasta(name)
            if len(records) == count:
                return [len(r) for r in records]
    except RunFileError:
        pass
    try:
        lines = read_lines(os.path.join(run_dir, "summary.tsv"))
        head = lines[0].split("\t")
        column = head.index("length")
        lengths = [int(line.split("\t")[column]) for line in lines[1:]]
        if len(lengths) == count:
            return lengths
    except (RunFileError, IndexError, ValueError):
        pass
    return None


def plot_tables(run_dir):
    """The run as tables, each a "#name" line, a head line and its rows."""
    if not os.path.isdir(run_dir):
        raise RunFileError("cannot read directory %s: No such file or directory" % run_dir)
    pssm = read_pssm(os.path.join(run_dir, "pssm.txt"))
    rows = read_info(os.path.join(run_dir, "info.txt"), pssm)
    lengths = sequence_lengths(run_dir, len(rows))
    out = ["#run", "run", "NA" if pssm.run is None else str(pssm.run)]
    out += ["#motifs", "number\twidth\tsites"]
    out += ["%d\t%d\t%d" % (m.number, m.width, m.nsites) for m in pssm.motifs]
    out += ["#sequences", "sequence\tprogram\tlength"]
    out += ["%d\t%d\t%s" % (r.index, r.program, "NA" if lengths is None else lengths[r.index - 1])
            for r in rows]
    out += ["#sites", "sequence\tmotif\tstart\tstrand"]
    out += ["%d\t%d\t%d\t%s" % (s.sequence, s.motif, s.start, s.strand)
            for r in rows for s in r.sites.values() if s is not None]
    out += ["#trace", "step\tvalue\tphase"]
    trace_path = os.path.join(run_dir, "posteriors.txt")
    if os.path.exists(trace_path):
        out += ["%d\t%r\t%d" % t for t in read_trace(trace_path)]
    return "".join(line + "\n" for line in out)


def main():
    ap = parser("runfiles.py", "Prints the tables of a run directory that the R plots draw.")
    ap.add_argument("--prog", default="runfiles.py", help="the name that starts every error line")
    ap.add_argument("what", choices=["tables"])
    ap.add_argument("rundir", metavar="RUNDIR")
    args = ap.parse_args()
    run_script(args.prog, lambda: sys.stdout.write(plot_tables(args.rundir)))


if __name__ == "__main__":
    main()
