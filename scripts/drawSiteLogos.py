#!/usr/bin/env python3
"""Draws the sequence logo of every motif of a cisprog run, and of its reverse
complement, from the run's site files."""
import os
import sys

try:
    import runfiles
    import seqlogo
except ImportError as err:
    sys.stderr.write("drawSiteLogos.py: %s: runfiles.py and seqlogo.py belong beside this script\n" % err)
    sys.exit(1)

PROG = "drawSiteLogos.py"

DESCRIPTION = """\
Draws a sequence logo in bits for every motif of a run directory: from
SITEDIR/sites_NN.txt the motif itself, from SITEDIR/revsites_NN.txt its reverse
complement. Each logo is written as PNG and SVG under OUTDIR/logos/:

  motif_NN.png  motif_NN.svg        the motif as its sites read
  motif_NN_rc.png  motif_NN_rc.svg  its reverse complement
  motif_NN_matches.png  .svg        its informative core with its best known
                                    matches drawn under it, each aligned as
                                    it matched (where the run directory holds
                                    motifs.tsv and known_matches.tsv)

NN is the motif's number as in the site files. cisprog runs it after every
run with the run directory as both arguments. Needs matplotlib
(Debian: python3-matplotlib)."""


def main():
    ap = runfiles.parser(PROG, DESCRIPTION)
    ap.add_argument("sitedir", metavar="SITEDIR", help="run directory holding sites_NN.txt and revsites_NN.txt")
    ap.add_argument("outdir", metavar="OUTDIR", help="directory that receives logos/")
    args = ap.parse_args()

    numbers = runfiles.site_file_numbers(args.sitedir)
    motifs = []
    for k in numbers:
        fwd = runfiles.read_site_file(runfiles.site_file(args.sitedir, "sites", k))
        rev = runfiles.read_site_file(runfiles.site_file(args.sitedir, "revsites", k))
        if len(fwd) != len(rev) or any(runfiles.revcomp(a) != b for a, b in zip(fwd, rev)):
            raise runfiles.RunFileError("revsites_%02d.txt is not the reverse complement of sites_%02d.txt"
                                        % (k, k))
        if fwd:
            motifs.append((k, fwd, rev))

    logo_dir = os.path.join(args.outdir, "logos")
    runfiles.make_dir(logo_dir)
    if not motifs:
        return
    painter = seqlogo.LogoPainter(runfiles.need_matplotlib())
    for k, fwd, rev in motifs:
        n = len(fwd)
        for stem, sites, title in (
                ("motif_%02d" % k, fwd, "Motif %d (%d sites)" % (k, n)),
                ("motif_%02d_rc" % k, rev, "Motif %d, reverse complement (%d sites)" % (k, n))):
            png, svg = painter.render(sites, title)
            runfiles.write_file(os.path.join(logo_dir, stem + ".png"), png)
            runfiles.write_file(os.path.join(logo_dir, stem + ".svg"), svg)

    table = runfiles.read_motif_table(args.sitedir)
    matches = runfiles.read_known_matches(args.sitedir) or {}
    for k, fwd, _ in motifs:
        row = table.get(k)
        if row is None or not matches.get(k):
            continue
        core_sites = [s[row.core_start:row.core_end] for s in fwd]
        png, svg = painter.render_aligned(seqlogo.match_rows(k, core_sites, matches[k]))
        stem = "motif_%02d_matches" % k
        runfiles.write_file(os.path.join(logo_dir, stem + ".png"), png)
        runfiles.write_file(os.path.join(logo_dir, stem + ".svg"), svg)


if __name__ == "__main__":
    runfiles.run_script(PROG, main)
