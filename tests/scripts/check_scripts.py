#!/usr/bin/env python3
"""Runs the post-processing scripts on stored run directories and checks what
they write.

usage: check_scripts.py SCRIPTDIR FIXTUREDIR GROUP

GROUP is one of exports, logos, summary, plots, failures, dashes. A group whose tools
are missing exits 77 (skipped), except under CI=true, where it fails.
"""
import gzip
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SCRIPTS = FIXTURES = None
COMP = str.maketrans("ACGT", "TGCA")


def revcomp(s):
    return s.upper().translate(COMP)[::-1]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def missing_tools(group):
    need = {
        "exports": ["Bio", "jsonschema", "bedtools"],
        "logos": ["matplotlib"],
        "summary": ["matplotlib", "chromium"],
        "plots": ["Rscript"],
        "failures": ["matplotlib", "Rscript"],
        "dashes": ["matplotlib", "Rscript"],
        "inputs": ["matplotlib"],
        "discovery": ["matplotlib", "Rscript"],
    }[group]
    missing = []
    for tool in need:
        if tool in ("Rscript", "chromium", "bedtools"):
            found = find_chromium() if tool == "chromium" else shutil.which(tool)
        else:
            try:
                __import__(tool)
                found = True
            except ImportError:
                found = False
        if not found:
            missing.append(tool)
    return missing


# --- independent readers of the run files (kept apart from the scripts' own) ---

def pssm_counts(path):
    """{motif number: (nsites, [[A row], [C row], [G row], [T row]])}"""
    text = open(path).read()
    out = {}
    for m in re.finditer(r"^Motif #(\d+)\ntotal sequences (\d+)\n((?:[ACGT]\t\[ .*\]\n){4})", text, re.M):
        rows = [[int(float(v)) for v in line.split("[ ")[1].rstrip("]").split()]
                for line in m.group(3).splitlines()]
        out[int(m.group(1))] = (int(m.group(2)), rows)
    return out


def info_sites(path, motif_numbers):
    """[(sequence, header, program, {motif: (start, strand) or None})]"""
    rows = []
    for line in open(path, newline="\n").read().split("\n")[:-1]:
        f = line.split("\t")[:-1]
        n = len(motif_numbers)
        sites = {}
        for k, field in zip(motif_numbers, f[len(f) - n:]):
            sites[k] = None if field == "NA" else (int(field.lstrip("-")), "-" if field[0] == "-" else "+")
        rows.append((int(f[0]), "\t".join(f[1:len(f) - n - 1]), int(f[len(f) - n - 1]), sites))
    return rows


def fasta_records(path):
    from Bio import SeqIO
    return [(r.description, str(r.seq)) for r in SeqIO.parse(path, "fasta")]


def check_run_json(test, path):
    """run.json against the JSON Schema in docs/; the document, parsed."""
    import jsonschema
    with open(os.path.join(FIXTURES, "..", "..", "docs", "run.schema.json")) as fh:
        schema = json.load(fh)
    with open(path) as fh:
        doc = json.load(fh)
    jsonschema.Draft202012Validator.check_schema(schema)
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(doc), key=str)
    test.assertEqual([], ["%s: %s" % (list(e.absolute_path), e.message) for e in errors[:5]])
    return doc


def homer_motifs(path):
    """[(consensus, name, threshold, [[pA, pC, pG, pT], ...])] of a HOMER .motif file."""
    motifs = []
    for line in open(path).read().splitlines():
        fields = line.split("\t")
        if line.startswith(">"):
            motifs.append((fields[0][1:], fields[1], float(fields[2]), []))
        else:
            motifs[-1][3].append([float(v) for v in fields])
    return motifs


def png_size(path):
    data = open(path, "rb").read(32)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    assert data[12:16] == b"IHDR", path
    return struct.unpack(">II", data[16:24])


class RunCase(unittest.TestCase):
    """Copies a stored run into a fresh directory and runs scripts there, as
    the program does: from the directory where it was started, with the run
    directory written the program's way (prefix, "/", "run2")."""

    fixture = "run_small"
    fasta = "input.fa"
    rundir = "out//run2"

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="cisprog-scripts-")
        cls.root = os.path.join(cls.tmp, "w")
        shutil.copytree(os.path.join(FIXTURES, cls.fixture), cls.root)
        cls.d = os.path.join(cls.root, cls.rundir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def script(cls, name, *args, env=None):
        path = os.path.join(SCRIPTS, name)
        cmd = (["Rscript", path] if name.endswith(".r") else [sys.executable, path]) + list(args)
        return subprocess.run(cmd, cwd=cls.root, capture_output=True, text=True, timeout=120,
                              env=env)

    @classmethod
    def ok(cls, name, *args):
        r = cls.script(name, *args)
        if r.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (name, r.returncode, r.stderr))
        return r

    def path(self, *names):
        return os.path.join(self.d, *names)


class Exports(RunCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ok("exportRunData.py", cls.rundir, cls.fasta, "/opt/cisprog/bin")
        cls.counts = pssm_counts(os.path.join(cls.d, "pssm.txt"))

    def assertCounts(self, motifs, ids):
        self.assertEqual(ids, ["motif_1", "motif_3"])
        for m, k in zip(motifs, (1, 3)):
            nsites, rows = self.counts[k]
            for letter, row in zip("ACGT", rows):
                self.assertEqual([int(round(v)) for v in m.counts[letter]], row, (k, letter))

    def test_matrices_parse_into_the_counts_of_pssm(self):
        from Bio import motifs
        for fmt, name, ident in (("minimal", "motifs.meme", lambda m: m.name),
                                 ("jaspar", "motifs.jaspar", lambda m: m.matrix_id),
                                 ("transfac", "motifs.transfac", lambda m: m["ID"])):
            with self.subTest(fmt), open(self.path(name)) as fh:
                found = list(motifs.parse(fh, fmt))
                self.assertCounts(found, [ident(m) for m in found])

    def test_meme_background_is_the_inputs_both_strands(self):
        from Bio import motifs
        seq = "".join(s for _, s in fasta_records(os.path.join(self.root, self.fasta))).upper()
        n = {b: seq.count(b) for b in "ACGT"}
        at, cg = n["A"] + n["T"], n["C"] + n["G"]
        with open(self.path("motifs.meme")) as fh:
            record = motifs.parse(fh, "minimal")
        want = {"A": at, "C": cg, "G": cg, "T": at}
        for b in "ACGT":
            self.assertAlmostEqual(record.background[b], want[b] / (2 * (at + cg)), places=5)
        self.assertEqual([m.num_occurrences for m in record], [7, 6])
        self.assertIn("strands: + -", open(self.path("motifs.meme")).read())

    def test_bed_agrees_with_info_and_the_site_files(self):
        records = fasta_records(os.path.join(self.root, self.fasta))
        widths = {k: len(rows[0]) for k, (_, rows) in self.counts.items()}
        want = set()
        texts = {1: [], 3: []}
        for seq, header, _, sites in info_sites(self.path("info.txt"), [1, 3]):
            name = header.split()[0] if header.split() else "seq%d" % seq
            for k, site in sites.items():
                if site:
                    start, strand = site
                    want.add((name, start, start + widths[k], "motif_%d" % k, strand))
                    window = records[seq - 1][1][start:start + widths[k]]
                    texts[k].append(window.upper() if strand == "+" else revcomp(window))
        got = set()
        for line in open(self.path("sites.bed")):
            chrom, start, end, name, score, strand = line.rstrip("\n").split("\t")
            self.assertTrue(0 <= int(score) <= 1000)
            got.add((chrom, int(start), int(end), name, strand))
        self.assertEqual(got, want)
        # "-0" is a reverse site whose leftmost forward base is position 0.
        self.assertIn(("chr3R:5501-5548", 0, 8, "motif_1", "-"), got)
        for k in (1, 3):
            with open(self.path("sites_%02d.txt" % k)) as fh:
                self.assertEqual(fh.read().split(), texts[k])

    def test_run_json_holds_programs_motifs_and_sites(self):
        doc = json.load(open(self.path("run.json")))
        rows = info_sites(self.path("info.txt"), [1, 3])
        members = {p["program"]: p["members"] for p in doc["programs"]}
        self.assertEqual(members, {1: [r[0] for r in rows if r[2] == 1], 2: [r[0] for r in rows if r[2] == 2]})
        self.assertEqual({m["motif"]: [m["counts"][b] for b in "ACGT"] for m in doc["motifs"]},
                         {k: rows_ for k, (_, rows_) in self.counts.items()})
        self.assertEqual(len(doc["sites"]), sum(n for n, _ in self.counts.values()))
        self.assertEqual(doc["settings"]["iterations"], 30)
        self.assertTrue(doc["settings"]["both_strands"])
        self.assertEqual(doc["full_posterior"], -1187.406213)
        self.assertEqual(doc["program_directory"], "/opt/cisprog/bin")
        # Headers without genome regions (seq5, an empty one): positions in the sequences.
        self.assertEqual(doc["coordinates"], "sequence")
        # Program 1 holds motif 1 in 5 of 6 sequences, program 2 motif 3 in all 4.
        self.assertEqual({m["motif"]: m["programs"] for m in doc["motifs"]}, {1: [1, 2], 3: [2]})

    def test_run_json_follows_its_schema(self):
        doc = check_run_json(self, self.path("run.json"))
        self.assertEqual((doc["settings"]["exact"], doc["settings"]["seeded_starts"]), (False, 0))

    def test_homer_motifs_and_their_detection_thresholds(self):
        """Each threshold is the lowest score that at most one window of
        random bases in 10,000 reaches, counted over every word."""
        import itertools
        import math
        found = homer_motifs(self.path("motifs.homer"))
        self.assertEqual([(c, n) for c, n, _, _ in found], [("TGACTCAT", "motif_1"), ("gATaAg", "motif_3")])
        for (_, name, threshold, rows), k in zip(found, (1, 3)):
            nsites, counts = self.counts[k]
            self.assertEqual(len(rows), len(counts[0]), name)
            for j, row in enumerate(rows):
                self.assertAlmostEqual(sum(row), 1, places=4)
                # The rows are the counts' frequencies with the run's pseudocount.
                self.assertAlmostEqual(row[0], (counts[0][j] + 0.1) / (nsites + 0.4), places=5)
            scores = sorted((sum(math.log(rows[j][b] / 0.25) for j, b in enumerate(word))
                             for word in itertools.product(range(4), repeat=len(rows))), reverse=True)
            reached = sum(s >= threshold - 1e-9 for s in scores) / len(scores)
            self.assertLessEqual(reached, 1e-4, name)
            # A slightly lower threshold would let more through: it is the lowest, to its grid.
            looser = sum(s >= threshold - 0.1 for s in scores) / len(scores)
            self.assertTrue(looser > 1e-4 or scores[0] < threshold + 0.1, (name, threshold, looser))


class GenomeCoordinates(RunCase):
    """The stored run's sequences cut out of a genome by bedtools getfasta -s,
    half of them from the minus strand: sites.bed then gives genome
    coordinates, and bedtools reads every site back out of the genome."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        import random
        rng = random.Random(3)
        records = fasta_records(os.path.join(cls.root, cls.fasta))
        genome, regions = [], []
        at = 0
        for i, (_, seq) in enumerate(records):
            flank = "".join(rng.choice("ACGT") for _ in range(rng.randrange(5, 40)))
            genome.append(flank)
            at += len(flank)
            strand = "-" if i % 2 else "+"
            genome.append(seq.upper() if strand == "+" else revcomp(seq))
            regions.append(("chrG", at, at + len(seq), strand))
            at += len(seq)
        cls.genome = os.path.join(cls.root, "genome.fa")
        with open(cls.genome, "w") as fh:
            text = "".join(genome)
            fh.write(">chrG\n" + "\n".join(text[i:i + 60] for i in range(0, len(text), 60)) + "\n")
        with open(os.path.join(cls.root, "regions.bed"), "w") as fh:
            fh.writelines("%s\t%d\t%d\tr%d\t0\t%s\n" % (c, a, b, i, s) for i, (c, a, b, s) in enumerate(regions))
        r = subprocess.run(["bedtools", "getfasta", "-s", "-fi", cls.genome, "-bed", "regions.bed"],
                           cwd=cls.root, capture_output=True, text=True, check=True)
        cls.headers = [line[1:] for line in r.stdout.splitlines() if line.startswith(">")]
        # The run's input as bedtools wrote it; info.txt names the sequences alike.
        with open(os.path.join(cls.root, cls.fasta), "w") as fh:
            fh.write(r.stdout)
        info = os.path.join(cls.d, "info.txt")
        lines = open(info).read().split("\n")
        for i, header in enumerate(cls.headers):
            f = lines[i].split("\t")
            lines[i] = "\t".join([f[0], header] + f[-4:])
        with open(info, "w") as fh:
            fh.write("\n".join(lines))
        cls.ok("exportRunData.py", cls.rundir, cls.fasta, "/opt/cisprog/bin")

    def test_bedtools_reads_every_site_back(self):
        self.assertEqual(self.headers[:2], ["chrG:%d-%d(+)" % self.headers_span(0),
                                            "chrG:%d-%d(-)" % self.headers_span(1)])
        r = subprocess.run(["bedtools", "getfasta", "-s", "-tab", "-name", "-fi", self.genome,
                            "-bed", self.path("sites.bed")], capture_output=True, text=True, check=True)
        got = {1: [], 3: []}
        for line in r.stdout.splitlines():
            name, text = line.split("\t")
            got[int(name.split("(")[0].split("::")[0].split("_")[1])].append(text.upper())
        for k in (1, 3):
            with open(self.path("sites_%02d.txt" % k)) as fh:
                self.assertEqual(sorted(got[k]), sorted(fh.read().split()), k)
        strands = {line.rstrip("\n").split("\t")[5] for line in open(self.path("sites.bed"))}
        self.assertEqual(strands, {"+", "-"})
        doc = check_run_json(self, self.path("run.json"))
        self.assertEqual(doc["coordinates"], "genome")
        self.assertTrue(all(s["genome"]["chrom"] == "chrG" for s in doc["sites"]))

    def headers_span(self, i):
        with open(os.path.join(self.root, "regions.bed")) as fh:
            f = fh.read().splitlines()[i].split("\t")
        return int(f[1]), int(f[2])


class ExportsOfCores(RunCase):
    """With a motif table beside the run, the exports carry each motif's core:
    motif 1 (width 8) cut to its columns 2 to 6, motif 3 whole."""

    TABLE = ("motif\tsites\twidth\tconsensus\tcore_start\tcore_end\tcore_consensus\t"
             "information_bits\tsignificance\tsignificant\tsimilar_to\tbest_match\t"
             "match_score\tmatch_offset\tmatch_strand\tmatch_evalue\n")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.counts = pssm_counts(os.path.join(cls.d, "pssm.txt"))
        w3 = len(cls.counts[3][1][0])
        with open(os.path.join(cls.d, "motifs.tsv"), "w") as fh:
            fh.write(cls.TABLE)
            fh.write("1\t7\t8\tNNNNNNNN\t2\t6\tACGTA\t6.5\t3.1e-05\tyes\t3\tMA1 x\t0.950\t0\t+\t0.0021\n")
            fh.write("3\t6\t%d\t%s\t1\t%d\t%s\t5.0\t1.0e-400\tno\t1\t\t\t\t\t\n"
                     % (w3, "N" * w3, w3, "N" * w3))
        # The long options in force, and a line of a later version.
        with open(os.path.join(cls.root, "out", "settings.txt"), "a") as fh:
            fh.write("Will score models by the exact collapsed posterior\n"
                     "Will search for the seeded motif from 1000 starts\n"
                     "Will do something this reader does not know\n")
        cls.ok("exportRunData.py", cls.rundir, cls.fasta, "/opt/cisprog/bin")

    def test_matrices_are_the_cores_with_their_significance(self):
        from Bio import motifs
        with open(self.path("motifs.jaspar")) as fh:
            found = {m.matrix_id: m for m in motifs.parse(fh, "jaspar")}
        _, rows = self.counts[1]
        for letter, row in zip("ACGT", rows):
            self.assertEqual([int(v) for v in found["motif_1"].counts[letter]], row[1:6])
        self.assertEqual(found["motif_3"].length, len(self.counts[3][1][0]))
        meme = open(self.path("motifs.meme")).read()
        self.assertIn("MOTIF motif_1 ACGTA\nletter-probability matrix: alength= 4 w= 5 nsites= 7 E= 3.1e-05",
                      meme)
        self.assertIn("E= 1.0e-400", meme)
        doc = check_run_json(self, self.path("run.json"))
        first = next(m for m in doc["motifs"] if m["motif"] == 1)
        self.assertEqual((first["core_start"], first["core_end"], first["significant"],
                          first["similar_to"], first["best_match"], first["match_evalue"],
                          first["significance"], first["match_offset"], first["match_strand"]),
                         (2, 6, True, [3], "MA1 x", 0.0021, 3.1e-05, 0, "+"))
        third = next(m for m in doc["motifs"] if m["motif"] == 3)
        self.assertEqual((third["best_match"], third["match_evalue"]), (None, None))
        # A figure below what a double holds is written as the number it is.
        self.assertIn('"significance": 1.0e-400,', open(self.path("run.json")).read())

    def test_run_json_settings_carry_the_long_options(self):
        settings = json.load(open(self.path("run.json")))["settings"]
        self.assertEqual((settings["exact"], settings["discover"], settings["seeded_starts"]),
                         (True, False, 1000))
        self.assertEqual(settings["other_lines"], ["Will do something this reader does not know"])

    def test_bed_sites_are_cut_to_the_core_on_either_strand(self):
        full = {}
        for seq, header, _, sites in info_sites(self.path("info.txt"), [1, 3]):
            if sites[1]:
                full[header.split()[0] if header.split() else "seq%d" % seq] = sites[1]
        seen = set()
        for line in open(self.path("sites.bed")):
            chrom, start, end, name, _, strand = line.rstrip("\n").split("\t")
            if name != "motif_1":
                continue
            s0, strand0 = full[chrom]
            # Columns 2..6 of 8: on the reverse strand they lie from the third
            # forward base, on the forward strand from the second.
            shift = 1 if strand0 == "+" else 2
            self.assertEqual((int(start), int(end), strand), (s0 + shift, s0 + shift + 5, strand0))
            seen.add(strand)
        self.assertEqual(seen, {"+", "-"})


KNOWN_MATCHES = (
    "motif\trank\tid\tname\tcollection\tevalue\tscore\toffset\tstrand\tfrequencies\n"
    "1\t1\tMA0001.1\tAGL3\t/db/jaspar.txt\t0.0021\t0.950\t-1\t-\t"
    "0.1,0.1,0.1,0.7 0.7,0.1,0.1,0.1 0.1,0.7,0.1,0.1 0.25,0.25,0.25,0.25 0.1,0.1,0.7,0.1 0.1,0.1,0.1,0.7\n"
    "1\t2\tK7\tlocal one\t/db/mine.meme\t0.3\t0.700\t2\t+\t1,0,0,0 0,1,0,0\n"
    "1\t3\tMA0002.2\tRUNX1\t/db/jaspar.txt\t1.5\t0.650\t0\t+\t0,0,1,0 0,0,0,1 0.5,0.5,0,0\n"
    "3\t1\tMA0003.1\tTFAP2A\t/db/jaspar.txt\t0.04\t0.910\t0\t+\t0,1,0,0 0,0,1,0\n")


def known_enrichment(enriched):
    """known_enrichment.tsv of twelve matrices, the first `enriched` called enriched."""
    rows = ["rank\tid\tname\tcollection\twidth\tthreshold\tinput_carriers\tinput_sequences\t"
            "shuffled_carriers\tshuffled_sequences\tp_value\tq_value\tevalue\tenriched\n"]
    for r in range(1, 13):
        rows.append("%d\t%s\tTF%d\t/db/jaspar.txt\t8\t7.25\t%d\t10\t%d\t40\t%s\t%s\t%s\t%s\n"
                    % (r, "MA%04d.1" % r if r != 2 else "OWN2", r, 9 - min(r, 8), 2, "1e-%d" % (13 - r),
                       "2.0e-400" if r == 1 else "0.%02d" % r, "1e-%d" % (12 - r),
                       "yes" if r <= enriched else "no"))
    return "".join(rows)


def write_known_tables(d):
    """A motif table, known matches and the enrichment beside the stored run."""
    w3 = len(pssm_counts(os.path.join(d, "pssm.txt"))[3][1][0])
    with open(os.path.join(d, "motifs.tsv"), "w") as fh:
        fh.write(ExportsOfCores.TABLE)
        fh.write("1\t7\t8\tNNNNNNNN\t2\t6\tACGTA\t6.5\t3.1e-05\tyes\t\tMA0001.1 AGL3\t0.950\t-1\t-\t0.0021\n")
        fh.write("3\t6\t%d\t%s\t1\t%d\t%s\t5.0\t0.4\tno\t\tMA0003.1 TFAP2A\t0.910\t0\t+\t0.04\n"
                 % (w3, "N" * w3, w3, "N" * w3))
    with open(os.path.join(d, "known_motifs.txt"), "w") as fh:
        fh.write("/db/jaspar.txt\t11\n/db/mine.meme\t1\n")
    with open(os.path.join(d, "known_matches.tsv"), "w") as fh:
        fh.write(KNOWN_MATCHES)
    with open(os.path.join(d, "known_enrichment.tsv"), "w") as fh:
        fh.write(known_enrichment(2))


class ExportsOfKnownMotifs(RunCase):
    """run.json carries each motif's known matches and the enrichment table,
    as numbers where they are figures, within its schema."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write_known_tables(cls.d)
        cls.ok("exportRunData.py", cls.rundir, cls.fasta, "/opt/cisprog/bin")

    def test_run_json_holds_matches_and_enrichment(self):
        doc = check_run_json(self, self.path("run.json"))
        first = next(m for m in doc["motifs"] if m["motif"] == 1)
        self.assertEqual([(k["rank"], k["id"], k["url"], k["evalue"], k["offset"], k["strand"])
                          for k in first["known_matches"]],
                         [(1, "MA0001.1", "https://jaspar.elixir.no/matrix/MA0001.1/", 0.0021, -1, "-"),
                          (2, "K7", None, 0.3, 2, "+"),
                          (3, "MA0002.2", "https://jaspar.elixir.no/matrix/MA0002.2/", 1.5, 0, "+")])
        table = doc["known_enrichment"]
        self.assertEqual(len(table), 12)
        self.assertEqual([e["enriched"] for e in table[:3]], [True, True, False])
        self.assertEqual((table[0]["input_carriers"], table[0]["shuffled_sequences"], table[1]["url"]),
                         (8, 40, None))
        self.assertIn('"q_value": 2.0e-400,', open(self.path("run.json")).read())


class Logos(RunCase):
    def test_one_png_and_svg_per_motif_and_orientation(self):
        self.ok("drawSiteLogos.py", self.rundir, self.rundir)
        names = sorted(os.listdir(self.path("logos")))
        self.assertEqual(names, sorted("motif_%02d%s.%s" % (k, rc, ext) for k in (1, 3)
                                       for rc in ("", "_rc") for ext in ("png", "svg")))
        for name in names:
            with self.subTest(name):
                if name.endswith(".png"):
                    w, h = png_size(self.path("logos", name))
                    self.assertGreater(w, 100)
                    self.assertGreater(h, 100)
                else:
                    root = ET.parse(self.path("logos", name)).getroot()
                    self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                    self.assertGreater(len(root.findall(".//{http://www.w3.org/2000/svg}path")), 6)
        self.assertNotEqual(open(self.path("logos", "motif_03.png"), "rb").read(),
                            open(self.path("logos", "motif_03_rc.png"), "rb").read())

    def test_run_without_motifs_draws_nothing(self):
        cls = type("NoMotif", (RunCase,), {"fixture": "run_nomotif", "rundir": "out/run0"})
        cls.setUpClass()
        try:
            r = cls.script("drawSiteLogos.py", cls.rundir, cls.rundir)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(os.listdir(os.path.join(cls.d, "logos")), [])
        finally:
            cls.tearDownClass()


RENDER_CHECK = """<script>
window.addEventListener('load', () => {
  const shown = e => e.getBoundingClientRect().width > 0 && e.getBoundingClientRect().height > 0;
  const sections = [...document.querySelectorAll('section.motif')].map(s => ({
    id: s.id,
    height: s.getBoundingClientRect().height,
    badge: (s.querySelector('.badge') || {}).textContent || null,
    grouped: !!s.closest('.group'),
    programs: ([...s.querySelectorAll('table.facts tr')].find(r => r.cells[0].textContent === 'programs')
               || {cells: [null, {textContent: null}]}).cells[1].textContent,
    matches: [...s.querySelectorAll('ol.matches li')].map(l => l.textContent),
    matchLinks: [...s.querySelectorAll('ol.matches li a')].map(a => a.getAttribute('href')),
    images: [...s.querySelectorAll('img')].map(i => ({
      loaded: i.complete && i.naturalWidth > 0, shown: shown(i)}))
  }));
  const pre = document.createElement('pre');
  pre.id = 'render-check';
  const root = document.documentElement;
  pre.textContent = JSON.stringify({sections,
    title: document.title,
    heatRows: document.querySelectorAll('#presence tr').length,
    programs: document.querySelectorAll('details.program').length,
    programList: [...document.querySelectorAll('#program-list li')].map(l => l.textContent),
    unsupported: document.querySelectorAll('#program-list li.unsupported').length,
    enrichmentSummary: (document.getElementById('enrichment-summary') || {}).textContent || null,
    enrichment: [...document.querySelectorAll('#enrichment tbody tr')].map(r => [...r.cells].map(c => c.textContent)),
    enrichmentRest: [...document.querySelectorAll('#enrichment-rest tbody tr')].map(r => r.cells[0].textContent),
    enrichmentLinks: [...document.querySelectorAll('#enrichment tbody tr')].map(r => {
      const a = r.cells[1].querySelector('a'); return a ? a.getAttribute('href') : null; }),
    downloads: [...document.querySelectorAll('#downloads a')].map(a => a.getAttribute('href')),
    legend: [...document.querySelectorAll('#legend dt')].map(d => d.textContent),
    provenance: [...document.querySelectorAll('#provenance td:first-child')].map(d => d.textContent),
    sideways: root.scrollWidth > root.clientWidth});
  document.body.appendChild(pre);
});
</script>
"""


def render(page, width=1200):
    """Loads the page in headless Chromium and returns what RENDER_CHECK saw."""
    checked = page + ".check.html"
    with open(page) as fh:
        text = fh.read()
    with open(checked, "w") as fh:
        fh.write(text.replace("</body>", RENDER_CHECK + "</body>"))
    profile = tempfile.mkdtemp(prefix="cisprog-chromium-")
    cmd = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--user-data-dir=" + profile, "--virtual-time-budget=10000", "--window-size=%d,900" % width,
           "--dump-dom", "file://" + os.path.abspath(checked)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=90)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    m = re.search(r'<pre id="render-check">(.*?)</pre>', r.stdout, re.S)
    if not m:
        raise AssertionError("no render result from chromium (exit %d): %s"
                             % (r.returncode, r.stderr[-2000:]))
    return json.loads(html.unescape(m.group(1)))


class Summary(RunCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ok("drawSiteLogos.py", cls.rundir, cls.rundir)
        cls.ok("summariseRun.py", cls.fasta, cls.rundir + "/info.txt", cls.rundir + "/pssm.txt", cls.rundir)

    def test_page_renders_every_motif_with_its_logos(self):
        seen = render(self.path("summary.html"))
        self.assertEqual([s["id"] for s in seen["sections"]], ["motif-1", "motif-3"])
        for s in seen["sections"]:
            self.assertGreater(s["height"], 100, s["id"])
            # The motif's logo, then both strands' full logos behind "the full motif".
            self.assertEqual(len(s["images"]), 3, s["id"])
            self.assertTrue(all(i["loaded"] for i in s["images"]), s)
            self.assertTrue(s["images"][0]["shown"], s)
            self.assertIsNone(s["badge"])   # no motifs.tsv: no significance
        self.assertEqual(seen["heatRows"], 3)   # the head row and two programs
        self.assertEqual(seen["programs"], 2)
        self.assertEqual(seen["title"], "cisprog run2: summary")
        self.assertEqual(seen["legend"], ["program", "full log posterior", "consensus letters",
                                          "significance", "known matches", "known motifs in the input"])
        self.assertEqual(seen["provenance"], ["command", "cisprog version", "started", "wall time"])
        for name in ("motifs.meme", "motifs.jaspar", "motifs.transfac", "sites.bed", "run.json",
                     "motifs.tsv", "plots/presence_heatmap.png", "plots/site_positions_03.png"):
            self.assertIn(name, seen["downloads"])

    def test_page_is_self_contained(self):
        text = open(self.path("summary.html")).read()
        images = re.findall(r'src="([^"]*)"', text)
        self.assertTrue(images)
        self.assertTrue(all(r.startswith("data:image/png;base64,") for r in images), images[:3])
        # Links go to the run directory's own files or within the page.
        links = re.findall(r'href="([^"]*)"', text)
        self.assertTrue(all("://" not in r and not r.startswith("/") for r in links), links)
        self.assertIn("TGACTCAT", text)
        self.assertIn("gATaAg", text)
        self.assertIn("Kr\u00fcppel &lt;enhancer&gt;", text)

    def test_tsv_has_one_row_per_sequence_with_names_and_sites(self):
        lines = open(self.path("summary.tsv")).read().splitlines()
        head = lines[0].split("\t")
        rows = [dict(zip(head, line.split("\t"))) for line in lines[1:]]
        info = info_sites(self.path("info.txt"), [1, 3])
        self.assertEqual(len(rows), len(info))
        for row, (seq, header, prog, sites) in zip(rows, info):
            self.assertEqual(row["sequence"], str(seq))
            self.assertEqual(row["name"], header.split()[0] if header.split() else "")
            self.assertEqual(row["program"], str(prog))
            for k, site in sites.items():
                got = (row["motif_%d_start" % k], row["motif_%d_strand" % k])
                self.assertEqual(got, ("", "") if site is None else (str(site[0]), site[1]))
        # A tab and a carriage return in headers would break the table's rows and cells.
        self.assertEqual(rows[3]["header"], "chrX:2200-2265 low complexity")
        self.assertEqual(rows[2]["header"], "chr3R:5501-5548 hb promoter")

    def test_logos_are_drawn_when_the_logo_files_are_missing(self):
        shutil.rmtree(self.path("logos"))
        try:
            self.ok("summariseRun.py", self.fasta, self.rundir + "/info.txt", self.rundir + "/pssm.txt", self.rundir)
            text = open(self.path("summary.html")).read()
            self.assertEqual(text.count('<img class="logo"'), 6)
        finally:
            self.ok("drawSiteLogos.py", self.rundir, self.rundir)


def write_two_motif_table(d, first, third):
    """A motif table for run_small's motifs 1 and 3, similar to each other,
    with the given significance and significant fields (tab-separated), and
    no known-motif collection."""
    w3 = len(pssm_counts(os.path.join(d, "pssm.txt"))[3][1][0])
    with open(os.path.join(d, "motifs.tsv"), "w") as fh:
        fh.write(ExportsOfCores.TABLE)
        fh.write("1\t7\t8\tNNNNNNNN\t2\t6\tACGTA\t6.5\t%s\t3\t\t\t\t\t\n" % first)
        fh.write("3\t6\t%d\t%s\t1\t%d\t%s\t5.0\t%s\t1\t\t\t\t\t\n"
                 % (w3, "N" * w3, w3, "N" * w3, third))
    open(os.path.join(d, "known_motifs.txt"), "w").close()


class SummaryOfSignificance(RunCase):
    """With a motif table: motifs by significance, marked, near-copies
    together, cores and the absence of a known-motif collection said."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write_two_motif_table(cls.d, "0.4\tno", "2.5e-08\tyes")
        cls.ok("drawSiteLogos.py", cls.rundir, cls.rundir)
        cls.ok("summariseRun.py", cls.fasta, cls.rundir + "/info.txt", cls.rundir + "/pssm.txt", cls.rundir)

    def test_motifs_by_significance_marked_and_grouped(self):
        seen = render(self.path("summary.html"))
        self.assertEqual([(s["id"], s["badge"], s["grouped"]) for s in seen["sections"]],
                         [("motif-3", "significant", True), ("motif-1", "not significant", True)])
        self.assertTrue(all(i["loaded"] for s in seen["sections"] for i in s["images"]))
        text = open(self.path("summary.html")).read()
        self.assertIn("no known-motif collection is installed", text)
        self.assertIn("<code>ACGTA</code>, columns 2 to 6 of 8", text)
        # The site table shows motif 1's sites cut to the core, flanks in grey.
        self.assertIn('<span class="flank">', text)

    def test_programs_name_their_motifs_or_none(self):
        seen = render(self.path("summary.html"))
        self.assertEqual(len(seen["programList"]), 2)
        self.assertTrue(all("defined by motif" in t or "carries no motif" in t
                            for t in seen["programList"]), seen["programList"])

    def test_programs_without_a_significant_motif_are_marked(self):
        """Program 1 is defined by motif 1 alone (5 of 6), which is not
        significant; program 2 by motif 1 (2 of 4) and the significant motif 3."""
        seen = render(self.path("summary.html"))
        first, second = seen["programList"]
        self.assertIn("defined by motif 1 (5 of 6; not significant) no significant motif", first)
        self.assertIn("motif 1 (2 of 4; not significant), motif 3 (4 of 4)", second)
        self.assertNotIn("no significant motif", second)
        self.assertEqual(seen["unsupported"], 1)
        # Each motif's card names the programs that carry it.
        self.assertEqual({s["id"]: s["programs"] for s in seen["sections"]},
                         {"motif-1": "program 1 (5 of 6 sequences), program 2 (2 of 4 sequences)",
                          "motif-3": "program 2 (4 of 4 sequences)"})

    def test_wall_time_and_plot_links_follow_the_analysis(self):
        text = open(self.path("summary.html")).read()
        self.assertIn("so far (from the start of the analysis; 1 of its 3 runs had finished", text)
        self.assertIn('href="plots/posterior_trace.png"', text)
        # The other two runs complete, and no posterior trace (-v 1): the
        # whole analysis's wall time, and no link to a trace that is never drawn.
        for run in ("run0", "run1"):
            os.makedirs(os.path.join(self.root, "out", run))
            open(os.path.join(self.root, "out", run, "complete.txt"), "w").close()
        trace = self.path("posteriors.txt")
        os.rename(trace, trace + ".aside")
        try:
            self.ok("summariseRun.py", self.fasta, self.rundir + "/info.txt", self.rundir + "/pssm.txt",
                    self.rundir)
            text = open(self.path("summary.html")).read()
        finally:
            os.rename(trace + ".aside", trace)
        self.assertIn("(the whole analysis, from its start to the end of its last run)", text)
        self.assertNotIn("posterior_trace", text)
        self.assertIn("the posterior trace needs <code>-v 2</code>", text)


class SummaryOfLowComplexity(RunCase):
    """A motif the table marks as of low complexity is badged, explained in
    the legend and, called not significant, counted so; an older table
    without the column marks nothing."""

    def page_with(self, header, row3):
        w3 = len(pssm_counts(os.path.join(self.d, "pssm.txt"))[3][1][0])
        with open(os.path.join(self.d, "motifs.tsv"), "w") as fh:
            fh.write(header)
            fh.write("3\t6\t%d\t%s\t1\t%d\t%s\t5.0\t2.5e-08\t%s\n"
                     % (w3, "N" * w3, w3, "N" * w3, row3))
        open(os.path.join(self.d, "known_motifs.txt"), "w").close()
        self.ok("summariseRun.py", self.fasta, self.rundir + "/info.txt", self.rundir + "/pssm.txt",
                self.rundir)
        return open(self.path("summary.html")).read()

    def test_marked_in_its_section_and_the_legend(self):
        text = self.page_with(ExportsOfCores.TABLE.rstrip("\n") + "\tlow_complexity\n",
                              "no\t\t\t\t\t\t\tyes")
        section = text[text.index('id="motif-3"'):]
        self.assertIn('not significant</span><span class="badge repeat">low complexity</span>',
                      section[:600])
        self.assertIn("<dt>low complexity</dt>", text)
        self.assertIn("not among the significant motifs", section)
        self.assertIn("<div class=\"v\">0</div><div class=\"k\">significant motifs</div>", text)

    def test_an_older_table_marks_nothing(self):
        text = self.page_with(ExportsOfCores.TABLE, "yes\t\t\t\t\t\t")
        self.assertNotIn("badge repeat", text)
        self.assertNotIn("<dt>low complexity</dt>", text)


class SummaryOfKnownMatches(RunCase):
    """A known match is called close by its E-value, not by its correlation:
    a perfect correlation that random cores of the same columns reach too is
    weak. A table from before the E-value calls no match close."""

    def page_with(self, header, rows):
        with open(os.path.join(self.d, "motifs.tsv"), "w") as fh:
            fh.write(header)
            fh.writelines(rows)
        with open(os.path.join(self.d, "known_motifs.txt"), "w") as fh:
            fh.write("/usr/share/known.jaspar\t331\n")
        self.ok("summariseRun.py", self.fasta, self.rundir + "/info.txt", self.rundir + "/pssm.txt",
                self.rundir)
        return open(self.path("summary.html")).read()

    def test_close_only_below_the_evalue_threshold(self):
        w3 = len(pssm_counts(os.path.join(self.d, "pssm.txt"))[3][1][0])
        text = self.page_with(ExportsOfCores.TABLE, [
            "1\t7\t8\tNNNNNNNN\t2\t6\tACGTA\t6.5\t0.4\tno\t\tMA1 gata\t0.712\t0\t+\t1.2e-06\n",
            "3\t6\t%d\t%s\t1\t%d\t%s\t5.0\t2.5e-08\tyes\t\tMA2 homeo\t1.000\t-2\t-\t0.05\n"
            % (w3, "N" * w3, w3, "N" * w3)])
        self.assertIn("<b>MA1 gata</b> (close: E-value 1.2e-06; mean column correlation 0.71", text)
        self.assertIn("<b>MA2 homeo</b> (weak, could be chance: E-value 0.05; mean column "
                      "correlation 1.00, offset -2, other strand)", text)

        old = ExportsOfCores.TABLE.replace("\tmatch_evalue", "")
        text = self.page_with(old, ["1\t7\t8\tNNNNNNNN\t2\t6\tACGTA\t6.5\t0.4\tno\t\tMA1 gata\t0.99\t0\t+\n"])
        self.assertIn("<b>MA1 gata</b> (no E-value;", text)
        self.assertNotIn("close:", text)


class SummaryOfKnownMotifs(RunCase):
    """Known matches listed, linked and drawn under the core, and the known
    motifs enriched in the input, on the page."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write_known_tables(cls.d)
        cls.ok("drawSiteLogos.py", cls.rundir, cls.rundir)
        cls.ok("summariseRun.py", cls.fasta, cls.rundir + "/info.txt", cls.rundir + "/pssm.txt", cls.rundir)
        cls.seen = render(cls.path(cls, "summary.html"))

    def test_matches_are_listed_linked_and_drawn_under_the_core(self):
        sections = {s["id"]: s for s in self.seen["sections"]}
        self.assertEqual(sections["motif-1"]["matches"],
                         ["MA0001.1 AGL3 (close: E-value 0.0021; mean column correlation 0.95, offset -1, other strand)",
                          "K7 local one (weak, could be chance: E-value 0.3; mean column correlation 0.70, offset 2, same strand)",
                          "MA0002.2 RUNX1 (weak, could be chance: E-value 1.5; mean column correlation 0.65, offset 0, same strand)"])
        self.assertEqual(sections["motif-3"]["matchLinks"], ["https://jaspar.elixir.no/matrix/MA0003.1/"])
        self.assertTrue(all(i["loaded"] and i["shown"] for s in sections.values() for i in s["images"][:1]))
        # One picture per motif: the core on top, each match under it.
        core_h = png_size(self.path("logos", "motif_01.png"))[1]
        self.assertGreater(png_size(self.path("logos", "motif_01_matches.png"))[1], 3 * core_h)
        self.assertGreater(png_size(self.path("logos", "motif_03_matches.png"))[1], 1.5 * core_h)

    def test_known_matrices_sit_where_they_align(self):
        """A match on the other strand is drawn as its reverse complement,
        its first column at the offset of the core where it starts."""
        sys.path.insert(0, SCRIPTS)
        import runfiles
        import seqlogo
        matches = runfiles.read_known_matches(self.d)[1]
        core = ["ACGTA", "ACGTA", "ACGTT"]
        rows = seqlogo.match_rows(1, core, matches)
        self.assertEqual([start for _, _, start in rows], [0, -1, 2, 0])
        self.assertEqual(rows[0][1], seqlogo.column_heights(core))
        # MA0001.1 reads TACNGT forward; on the other strand ACNGTA, whose first column is all A.
        first = rows[1][1]
        self.assertEqual(len(first), 6)
        self.assertEqual(first[0][-1][0], "A")
        self.assertEqual(first[-1][-1][0], "A")
        self.assertEqual(first[1][-1][0], "C")
        self.assertTrue(all(h == 0 for _, h in first[2]))  # the flat column has no height
        self.assertIn("other strand", rows[1][0])

    def test_enriched_known_motifs_lead_their_section(self):
        seen = self.seen
        self.assertEqual(seen["enrichmentSummary"], "2 of 12 known matrices are enriched.")
        self.assertEqual(len(seen["enrichment"]), 10)
        self.assertEqual(len(seen["enrichmentRest"]), 2)
        self.assertEqual([r[0] for r in seen["enrichment"][:3]], ["1", "2", "3"])
        self.assertEqual(seen["enrichment"][0][3], "8 of 10 (80%)")
        self.assertEqual(seen["enrichment"][0][6], "2.0e-400")
        self.assertEqual([r[7] for r in seen["enrichment"][:3]], ["enriched", "enriched", "no"])
        self.assertEqual(seen["enrichmentLinks"][:2], ["https://jaspar.elixir.no/matrix/MA0001.1/", None])
        self.assertIn("known motifs in the input", seen["legend"])
        self.assertFalse(seen["sideways"])


class TableWithoutSignificance(RunCase):
    """A run directory other than the analysis's best: its motif table leaves
    the significance empty. The page marks no motif either way and says the
    figure is not computed there; the exports carry no E= and run.json null."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write_two_motif_table(cls.d, "\t", "\t")
        cls.ok("summariseRun.py", cls.fasta, cls.rundir + "/info.txt", cls.rundir + "/pssm.txt", cls.rundir)
        cls.ok("exportRunData.py", cls.rundir, cls.fasta, "/opt/cisprog/bin")

    def test_page_and_exports_say_nothing_of_significance(self):
        text = open(self.path("summary.html")).read()
        self.assertNotIn("badge yes", text)
        self.assertNotIn("badge no", text)
        self.assertNotIn("significant motifs", text)
        self.assertEqual(text.count("not computed in this run directory"), 2)
        meme = open(self.path("motifs.meme")).read()
        self.assertIn("letter-probability matrix: alength= 4 w= 5 nsites= 7\n", meme)
        self.assertNotIn("E=", meme)
        doc = json.load(open(self.path("run.json")))
        self.assertEqual({(m["significance"], m["significant"]) for m in doc["motifs"]
                          if "significance" in m}, {(None, None)})


class SummaryOfWideMotif(unittest.TestCase):
    """A whole analysis with a motif of 100 columns: its page fits 1300 pixels
    without sideways scrolling, and its title names the directory it was
    moved to."""

    def test_wide_motif_fits_the_page(self):
        tmp = tempfile.mkdtemp(prefix="cisprog-wide-")
        try:
            prefix = os.path.join(tmp, "in")
            subprocess.run([sys.executable, os.path.join(FIXTURES, "..", "..", "examples", "make_example.py"),
                            "--out", prefix, "--seed", "5", "--motifs", "1", "--programs", "1",
                            "--per-program", "12", "--length", "160", "--presence", "1.0"], check=True)
            out = os.path.join(tmp, "out")
            r = subprocess.run([os.path.join(SCRIPTS, "cisprog"), "-f", prefix + ".fa", "-o", out,
                                "-t", "1", "-n", "1", "-i", "5", "-c", "2", "-s", "100", "-w", "100",
                                "-W", "100", "-S", "3", "-C", "3", "-r", "2", "-m", "2"],
                               capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(os.path.join(out, "bestSolution", "pssm.txt")) as fh:
                self.assertIn("Motif widths: 100 ", fh.read())
            seen = render(os.path.join(out, "bestSolution", "summary.html"), width=1300)
            self.assertFalse(seen["sideways"])
            self.assertEqual(seen["title"], "cisprog bestSolution: summary")
            self.assertEqual(len(seen["sections"]), 1)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


class Plots(RunCase):
    def test_trace_heatmap_and_site_positions(self):
        self.ok("plotRun.r", self.rundir)
        names = sorted(os.listdir(self.path("plots")))
        stems = ["posterior_trace", "presence_heatmap", "site_positions_01", "site_positions_03"]
        self.assertEqual(names, sorted(s + ext for s in stems for ext in (".pdf", ".png")))
        for s in stems:
            png_size(self.path("plots", s + ".png"))
            with open(self.path("plots", s + ".pdf"), "rb") as fh:
                self.assertEqual(fh.read(5), b"%PDF-")

    def test_run_without_trace_or_motifs(self):
        cls = type("NoMotif", (RunCase,), {"fixture": "run_nomotif", "rundir": "out/run0"})
        cls.setUpClass()
        try:
            r = cls.script("plotRun.r", cls.rundir)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(os.path.join(cls.d, "plots"))),
                             ["presence_heatmap.pdf", "presence_heatmap.png"])
        finally:
            cls.tearDownClass()


class Failures(RunCase):
    """Every script: --help, and one clear line and a non-zero exit when a
    file is missing or unreadable, a library is missing or the input is not
    the run's."""

    def assertOneLineFailure(self, r, script, words, status=None):
        lines = [line for line in r.stderr.splitlines() if line.strip()]
        self.assertNotEqual(r.returncode, 0)
        if status is not None:
            self.assertEqual(r.returncode, status)
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertNotIn("Traceback", r.stderr)
        self.assertTrue(lines[0].startswith(script + ": "), lines[0])
        self.assertIn(words, lines[0])

    def test_help(self):
        for script in ("drawSiteLogos.py", "summariseRun.py", "plotRun.r", "exportRunData.py"):
            with self.subTest(script):
                r = self.script(script, "--help")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("usage:", r.stdout)

    def test_missing_and_unreadable_files(self):
        run, fa = self.rundir, self.fasta
        broken = os.path.join(self.tmp, "broken")
        shutil.copytree(self.d, broken)
        os.remove(os.path.join(broken, "info.txt"))
        os.mkdir(os.path.join(broken, "info.txt"))           # unreadable as a file, also as root
        os.remove(os.path.join(broken, "sites_03.txt"))
        os.mkdir(os.path.join(broken, "sites_03.txt"))
        other = os.path.join(self.tmp, "other.fa")
        with open(os.path.join(self.root, fa), "rb") as src, open(other, "wb") as dst:
            dst.write(src.read().replace(b"TGACTCAT", b"TGACTCAA", 1))
        cases = [
            ("drawSiteLogos.py", ["nowhere", "nowhere"], "cannot read directory nowhere"),
            ("drawSiteLogos.py", [broken, broken], "sites_03.txt"),
            ("summariseRun.py", [fa, run + "/gone.txt", run + "/pssm.txt", run], "cannot read"),
            ("summariseRun.py", ["gone.fa", run + "/info.txt", run + "/pssm.txt", run], "gone.fa"),
            ("summariseRun.py", [fa, broken + "/info.txt", broken + "/pssm.txt", broken], "Is a directory"),
            ("plotRun.r", ["nowhere"], "cannot read directory nowhere"),
            ("plotRun.r", [broken], "Is a directory"),
            ("plotRun.r", [os.path.join(self.tmp)], "pssm.txt"),
            ("exportRunData.py", [run, "gone.fa", "."], "gone.fa"),
            ("exportRunData.py", [run, other, "."], "sites_01.txt"),
            ("exportRunData.py", [broken, fa, "."], "info.txt"),
        ]
        for script, args, words in cases:
            with self.subTest(script=script, args=args):
                self.assertOneLineFailure(self.script(script, *args), script, words)

    def test_wrong_arguments(self):
        for script, args in (("drawSiteLogos.py", ["one"]), ("summariseRun.py", []),
                             ("exportRunData.py", ["a", "b", "c", "d"]), ("plotRun.r", []),
                             ("plotRun.r", ["a", "b"])):
            with self.subTest(script):
                self.assertOneLineFailure(self.script(script, *args), script, "see --help")

    def test_missing_matplotlib(self):
        stub = os.path.join(self.tmp, "stub")
        os.makedirs(os.path.join(stub, "matplotlib"))
        with open(os.path.join(stub, "matplotlib", "__init__.py"), "w") as fh:
            fh.write("raise ImportError('No module named matplotlib')\n")
        env = dict(os.environ, PYTHONPATH=stub)
        r = self.script("drawSiteLogos.py", self.rundir, self.rundir, env=env)
        self.assertOneLineFailure(r, "drawSiteLogos.py", "python3-matplotlib")
        # The summary needs it only to draw logos that are missing: it warns and goes on.
        shutil.rmtree(self.path("logos"), ignore_errors=True)
        r = self.script("summariseRun.py", self.fasta, self.rundir + "/info.txt", self.rundir + "/pssm.txt",
                        self.rundir, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("python3-matplotlib", r.stderr)
        self.assertIn("logo not available", open(self.path("summary.html")).read())


class LeadingDash(RunCase):
    """An output directory and an input named with a leading "-", given after
    "--" as cisprog gives them: every script still writes its files."""

    fixture = "run_small"
    fasta = "-in.fa"
    rundir = "-x//run2"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.rename(os.path.join(cls.root, "out"), os.path.join(cls.root, "-x"))
        os.rename(os.path.join(cls.root, "input.fa"), os.path.join(cls.root, cls.fasta))
        settings = os.path.join(cls.root, "-x", "settings.txt")
        with open(settings) as fh:
            text = fh.read().replace("input.fa", cls.fasta)
        with open(settings, "w") as fh:
            fh.write(text)

    def test_every_script_writes_its_files(self):
        run, fa = self.rundir, self.fasta
        for script, args, made in (
                ("drawSiteLogos.py", [run, run], "logos/motif_01.png"),
                ("summariseRun.py", [fa, run + "/info.txt", run + "/pssm.txt", run], "summary.html"),
                ("plotRun.r", [run], "plots/site_positions_03.png"),
                ("exportRunData.py", [run, fa, "-bin"], "run.json")):
            with self.subTest(script):
                self.ok(script, "--", *args)
                self.assertTrue(os.path.isfile(self.path(made)), made)


class DiscoveryRun(RunCase):
    """A run ranked by its evidence writes that evidence under its posterior
    in pssm.txt: every script reads such a run and writes its files."""

    fixture = "golden_discover"
    rundir = "expected/out//bestSolution"

    def test_every_script_reads_a_run_ranked_by_its_evidence(self):
        run, fa = self.rundir, self.fasta
        for script, args, made in (
                ("drawSiteLogos.py", [run, run], "logos/motif_01.png"),
                ("summariseRun.py", [fa, run + "/info.txt", run + "/pssm.txt", run], "summary.html"),
                ("plotRun.r", [run], "plots/site_positions_01.png"),
                ("exportRunData.py", [run, fa, "/opt/cisprog/bin"], "run.json")):
            with self.subTest(script):
                self.ok(script, *args)
                self.assertTrue(os.path.isfile(self.path(made)), made)


class InputForms(RunCase):
    """The run's input as users have it, gzip-compressed with Windows line
    ends and a tab in a header (which info.txt writes as a blank): the
    scripts read it as the program did."""

    fixture = "run_small"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        path = os.path.join(cls.root, cls.fasta)
        with open(path, "rb") as fh:
            text = fh.read()
        first = text.index(b"\n")
        info = os.path.join(cls.d, "info.txt")
        with open(info, "rb") as fh:
            rows = fh.read().split(b"\n")
        # The first header gains a word after a tab, in the input and, as a
        # blank, in info.txt.
        cols = rows[0].split(b"\t")
        cols[1] += b" tabbed"
        rows[0] = b"\t".join(cols)
        with open(info, "wb") as fh:
            fh.write(b"\n".join(rows))
        text = text[:first] + b"\ttabbed" + text[first:]
        with open(path, "wb") as fh:
            fh.write(gzip.compress(text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")))

    def test_summary_and_exports_read_the_input(self):
        run, fa = self.rundir, self.fasta
        self.ok("summariseRun.py", fa, run + "/info.txt", run + "/pssm.txt", run)
        self.ok("exportRunData.py", run, fa, "/opt/cisprog/bin")
        with open(self.path("run.json")) as fh:
            self.assertIn("tabbed", fh.read())

    def test_standard_input_is_named_as_such(self):
        run = self.rundir
        r = self.script("exportRunData.py", run, "-", "/opt/cisprog/bin")
        self.assertEqual(r.returncode, 1)
        self.assertIn("standard input", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)


GROUPS = {"exports": (Exports, ExportsOfCores, ExportsOfKnownMotifs, GenomeCoordinates), "logos": Logos, "summary": (Summary, SummaryOfSignificance, SummaryOfLowComplexity, SummaryOfKnownMatches, SummaryOfKnownMotifs,
                        TableWithoutSignificance, SummaryOfWideMotif), "plots": Plots, "failures": Failures,
          "dashes": LeadingDash, "inputs": InputForms, "discovery": DiscoveryRun}


def main():
    global SCRIPTS, FIXTURES
    if len(sys.argv) != 4 or sys.argv[3] not in GROUPS:
        sys.exit(__doc__)
    SCRIPTS, FIXTURES, group = sys.argv[1:]
    SCRIPTS, FIXTURES = os.path.abspath(SCRIPTS), os.path.abspath(FIXTURES)
    missing = missing_tools(group)
    if missing:
        msg = "missing for the %s checks: %s (see .ci/packages/scripts.txt)" % (group, ", ".join(missing))
        if os.environ.get("CI"):
            sys.exit("FAILED: " + msg)
        print("SKIPPED: " + msg)
        sys.exit(77)
    cases = GROUPS[group] if isinstance(GROUPS[group], tuple) else (GROUPS[group],)
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c) for c in cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
