#!/usr/bin/env python3
"""Writes the one-page summary of a cisprog run (summary.html, with the logos
inside it) and the per-sequence table summary.tsv."""
import base64
import html
import os
import sys

try:
    import runfiles
except ImportError as err:
    sys.stderr.write("summariseRun.py: %s: runfiles.py belongs beside this script\n" % err)
    sys.exit(1)

PROG = "summariseRun.py"

DESCRIPTION = """\
Summarises one run directory in two files:

  OUTDIR/summary.html  a self-contained page: the run's figures, every motif
                       with its logos, consensus, width, sites and information
                       content, the program-by-motif presence heat map, and
                       every program's sequences with their sites
  OUTDIR/summary.tsv   one row per sequence (name, header, length, program, and
                       start, strand and text of each motif's site)

FASTA is the run's input file, INFO and PSSM its info.txt and pssm.txt. The
logos are taken from OUTDIR/logos/ (drawSiteLogos.py); missing ones are drawn
here when matplotlib is installed. settings.txt beside the run directory is
read when present."""

CSS = """
body{font-family:system-ui,-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:0;color:#1d2430;background:#f6f7f9}
main{max-width:1100px;margin:0 auto;padding:24px 28px 48px;background:#fff}
h1{font-size:1.6em;margin:0 0 4px}h2{font-size:1.25em;margin:32px 0 10px;border-bottom:2px solid #e3e6ea;padding-bottom:4px}
h3{font-size:1.05em;margin:0 0 8px}
.sub{color:#5b6472;margin:0 0 18px}
.figures{display:grid;grid-template-columns:repeat(auto-fill,minmax(160px,1fr));gap:10px}
.figure{background:#f1f4f8;border-radius:6px;padding:10px 12px}
.figure .v{font-size:1.35em;font-weight:600}.figure .k{color:#5b6472;font-size:.85em}
section.motif{border:1px solid #e3e6ea;border-radius:8px;padding:14px 16px;margin:14px 0}
.logos{display:flex;flex-wrap:wrap;gap:14px;margin-bottom:8px}
.logos figure{margin:0}.logos figcaption{font-size:.8em;color:#5b6472;text-align:center}
img.logo{height:150px;display:block}
.missing{display:flex;align-items:center;justify-content:center;height:150px;width:300px;background:#f1f4f8;color:#8a93a0;font-size:.85em}
table{border-collapse:collapse;font-size:.9em}
th,td{padding:4px 8px;text-align:left;border-bottom:1px solid #eef0f3;vertical-align:top}
th{background:#f1f4f8;font-weight:600}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
.facts td:first-child{color:#5b6472;padding-right:18px}
code,.seq{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace}
table.heat td.cell{width:78px;text-align:center;font-variant-numeric:tabular-nums}
table.heat small{display:block;font-size:.75em;opacity:.8}
details{margin:8px 0 16px}summary{cursor:pointer;font-weight:600;padding:4px 0}
.none{color:#b0b6bf}.note{color:#5b6472;font-size:.85em}
.plus{color:#1a6b35}.minus{color:#a3202d}
"""


def esc(text):
    return html.escape(str(text), quote=True)


def heat_colour(f):
    """White for 0 to deep blue for 1."""
    lo, hi = (255, 255, 255), (8, 48, 107)
    rgb = tuple(round(a + (b - a) * f) for a, b in zip(lo, hi))
    return "#%02x%02x%02x" % rgb, ("#fff" if f > 0.55 else "#1d2430")


def fmt_fraction(f):
    return "%.2f" % f


class Logos:
    """PNG logos for the page: drawSiteLogos.py's files, or drawn here."""

    def __init__(self, outdir):
        self.dir = os.path.join(outdir, "logos")
        self.painter = None
        self.problem = None

    def get(self, stem, sites, title):
        path = os.path.join(self.dir, stem + ".png")
        if os.path.isfile(path):
            return runfiles.read_bytes(path)
        if self.problem is None and self.painter is None:
            try:
                import seqlogo
                self.painter = seqlogo.LogoPainter(runfiles.need_matplotlib())
            except (ImportError, runfiles.MissingLibrary) as err:
                self.problem = str(err)
                sys.stderr.write("%s: warning: logos left out: %s\n" % (PROG, err))
        if self.painter is None or not sites:
            return None
        return self.painter.render(sites, title, formats=("png",))[0]


def img(png, alt):
    if png is None:
        return '<div class="missing" role="img" aria-label="%s">logo not available</div>' % esc(alt)
    data = base64.b64encode(png).decode("ascii")
    return '<img class="logo" alt="%s" src="data:image/png;base64,%s">' % (esc(alt), data)


def site_cell(site, text):
    if site is None:
        return '<td class="num none">&middot;</td>'
    cls = "plus" if site.strand == "+" else "minus"
    return ('<td class="num" title="%s"><span class="%s">%d %s</span></td>'
            % (esc(text), cls, site.start, "+" if site.strand == "+" else "&minus;"))


def build(args):
    pssm, rows, records = runfiles.read_run(args.fasta, args.info, args.pssm)
    if len(rows) != pssm.num_sequences:
        raise runfiles.RunFileError("%s reports %d sequences but %s lists %d"
                                    % (args.pssm, pssm.num_sequences, args.info, len(rows)))
    try:
        settings = runfiles.read_settings_near(args.outdir)
    except runfiles.RunFileError as err:
        sys.stderr.write("%s: warning: settings left out: %s\n" % (PROG, err))
        settings = {}
    pseudo = settings.get("pseudo", runfiles.DEFAULT_PSEUDO)
    motifs = pssm.motifs

    # Sites, per motif, in their own orientation (as the site files hold them).
    texts = {m.number: {} for m in motifs}
    for row, rec in zip(rows, records):
        for k, site in row.sites.items():
            if site is not None:
                texts[k][row.index] = runfiles.site_text(rec, site)

    programs = {}
    for row in rows:
        programs.setdefault(row.program, []).append(row)
    sizes = {p.number: p.size for p in pssm.programs}
    order = sorted(programs, key=lambda j: (-len(programs[j]), j))

    run_label = ("run %d" % pssm.run) if pssm.run is not None else os.path.basename(os.path.normpath(args.outdir))
    posterior = ("%.2f" % pssm.posterior) if pssm.posterior is not None else "not recorded"
    both = settings.get("both_strands")
    if both is None:
        both = any(s is not None and s.strand == "-" for r in rows for s in r.sites.values())

    out = []
    w = out.append
    w("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")
    w("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
    w("<title>cisprog %s: summary</title>\n<style>%s</style>\n</head>\n<body>\n<main>\n" % (esc(run_label), CSS))
    w("<h1>cisprog %s</h1>\n" % esc(run_label))
    w("<p class=\"sub\">Input <code>%s</code> &middot; run directory <code>%s</code></p>\n"
      % (esc(args.fasta), esc(os.path.normpath(args.outdir))))

    figures = [
        ("sequences", len(rows)),
        ("programs", pssm.num_programs),
        ("motifs", pssm.num_motifs),
        ("full log posterior", posterior),
        ("strands searched", "both" if both else "forward only"),
    ]
    total_len = sum(len(r) for r in records)
    figures.append(("bases in the input", total_len))
    for key, label in (("seed", "primary seed"), ("background_order", "background order"),
                       ("iterations", "iterations per run")):
        if key in settings:
            figures.append((label, settings[key]))
    w("<h2>The run</h2>\n<div class=\"figures\">\n")
    for label, value in figures:
        w("<div class=\"figure\"><div class=\"v\">%s</div><div class=\"k\">%s</div></div>\n"
          % (esc(value), esc(label)))
    w("</div>\n")

    # Motifs.
    logos = Logos(args.outdir)
    w("<h2>Motifs</h2>\n")
    if not motifs:
        w("<p>This run found no motif.</p>\n")
    for m in motifs:
        fwd = [texts[m.number][i] for i in sorted(texts[m.number])]
        rev = [runfiles.revcomp(s) for s in fwd]
        bits = m.information(pseudo)
        plus = sum(1 for r in rows if r.sites.get(m.number) is not None and r.sites[m.number].strand == "+")
        minus = sum(1 for r in rows if r.sites.get(m.number) is not None and r.sites[m.number].strand == "-")
        carriers = plus + minus
        w("<section class=\"motif\" id=\"motif-%d\">\n<h3>Motif %d</h3>\n<div class=\"logos\">\n"
          % (m.number, m.number))
        for stem, sites, caption in (("motif_%02d" % m.number, fwd, "motif"),
                                     ("motif_%02d_rc" % m.number, rev, "reverse complement")):
            png = logos.get(stem, sites, "Motif %d%s (%d sites)"
                            % (m.number, ", reverse complement" if stem.endswith("_rc") else "", len(fwd)))
            w("<figure>%s<figcaption>%s</figcaption></figure>\n"
              % (img(png, "Logo of motif %d, %s" % (m.number, caption)), caption))
        w("</div>\n<table class=\"facts\">\n")
        facts = [
            ("consensus", "<code>%s</code>" % esc(m.consensus)),
            ("reverse consensus", "<code>%s</code>" % esc(m.revconsensus)),
            ("width", "%d" % m.width),
            ("sites", "%d in %d of %d sequences (%.0f%%)" % (m.nsites, carriers, len(rows),
                                                           100.0 * carriers / max(1, len(rows)))),
            ("strands", "%d forward, %d reverse" % (plus, minus)),
            ("information content", "%.1f bits (%.2f per column; %d columns above 1 bit)"
             % (sum(bits), sum(bits) / max(1, m.width), sum(1 for b in bits if b > 1.0))),
        ]
        for label, value in facts:
            w("<tr><td>%s</td><td>%s</td></tr>\n" % (esc(label), value))
        w("</table>\n</section>\n")

    # Program-by-motif presence.
    w("<h2>Programs and motifs</h2>\n")
    w("<p class=\"note\">Each cell: the fraction of the program's sequences that carry the motif.</p>\n")
    w("<table class=\"heat\" id=\"presence\">\n<tr><th>program</th><th class=\"num\">sequences</th>")
    for m in motifs:
        w("<th>motif %d</th>" % m.number)
    w("</tr>\n")
    for j in order:
        members = programs[j]
        w("<tr><th>program %d</th><td class=\"num\">%d</td>" % (j, len(members)))
        for m in motifs:
            c = sum(1 for r in members if r.sites.get(m.number) is not None)
            f = c / len(members)
            bg, fg = heat_colour(f)
            w("<td class=\"cell\" style=\"background:%s;color:%s\">%s<small>%d/%d</small></td>"
              % (bg, fg, fmt_fraction(f), c, len(members)))
        w("</tr>\n")
    w("</table>\n")

    # Each program's sequences.
    w("<h2>Sequences by program</h2>\n")
    w("<p class=\"note\">Site positions are 0-based on the forward strand, the leftmost base of the site; "
      "&minus; marks a site on the reverse strand. Hover a position for the site.</p>\n")
    for j in order:
        members = programs[j]
        declared = sizes.get(j)
        w("<details class=\"program\" id=\"program-%d\"%s>\n<summary>Program %d: %d sequences%s</summary>\n"
          % (j, " open" if len(members) <= 60 else "", j, len(members),
             "" if declared in (None, len(members)) else " (pssm.txt says %d)" % declared))
        w("<table>\n<tr><th class=\"num\">#</th><th>name</th><th>header</th><th class=\"num\">length</th>")
        for m in motifs:
            w("<th class=\"num\">motif %d</th>" % m.number)
        w("</tr>\n")
        for r in members:
            rec = records[r.index - 1]
            rest = r.header[len(r.name):].strip() if r.name else r.header
            w("<tr><td class=\"num\">%d</td><td>%s</td><td>%s</td><td class=\"num\">%d</td>"
              % (r.index, esc(r.name) if r.name else '<span class="none">(no header)</span>',
                 esc(rest), len(rec)))
            for m in motifs:
                w(site_cell(r.sites.get(m.number), texts[m.number].get(r.index, "")))
            w("</tr>\n")
        w("</table>\n</details>\n")
    w("</main>\n</body>\n</html>\n")

    # The same per-sequence table for spreadsheets.
    tsv = ["\t".join(["sequence", "name", "header", "length", "program"]
                     + [c % m.number for m in motifs
                        for c in ("motif_%d_start", "motif_%d_strand", "motif_%d_site")])]
    for r in rows:
        rec = records[r.index - 1]
        cells = [str(r.index), r.name, r.header.replace("\t", " ").replace("\r", ""), str(len(rec)), str(r.program)]
        for m in motifs:
            site = r.sites.get(m.number)
            if site is None:
                cells += ["", "", ""]
            else:
                cells += [str(site.start), site.strand, texts[m.number][r.index]]
        tsv.append("\t".join(cells))

    runfiles.write_file(os.path.join(args.outdir, "summary.html"), "".join(out))
    runfiles.write_file(os.path.join(args.outdir, "summary.tsv"), "\n".join(tsv) + "\n")


def main():
    ap = runfiles.parser(PROG, DESCRIPTION)
    ap.add_argument("fasta", metavar="FASTA", help="the run's input file")
    ap.add_argument("info", metavar="INFO", help="the run's info.txt")
    ap.add_argument("pssm", metavar="PSSM", help="the run's pssm.txt")
    ap.add_argument("outdir", metavar="OUTDIR", help="the run directory, which receives the summary")
    build(ap.parse_args())


if __name__ == "__main__":
    runfiles.run_script(PROG, main)
