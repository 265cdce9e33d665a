#!/usr/bin/env python3
"""Writes the one-page summary of a cisprog run (summary.html, with the logos
inside it) and the per-sequence table summary.tsv."""
import base64
import html
import os
import sys
import time

try:
    import runfiles
    import seqlogo
except ImportError as err:
    sys.stderr.write("summariseRun.py: %s: runfiles.py and seqlogo.py belong beside this script\n" % err)
    sys.exit(1)

PROG = "summariseRun.py"

DESCRIPTION = """\
Summarises one run directory in two files:

  OUTDIR/summary.html  one page: the analysis (command, version, date, wall
                       time), links to the downloads, a short legend, every
                       motif by significance (near-copies together) with its
                       core logo and its known matches aligned under it, the
                       programs that carry it, full motif and sites, the
                       known motifs enriched in the input, the programs with
                       the motifs that define them, and every program's
                       sequences with their sites
  OUTDIR/summary.tsv   one row per sequence (name, header, length, program, and
                       start, strand and text of each motif's site)

FASTA is the run's input file, INFO and PSSM its info.txt and pssm.txt. The
logos are taken from OUTDIR/logos/ (drawSiteLogos.py); missing ones are drawn
here when matplotlib is installed. settings.txt beside the run directory is
read when present, and so are motifs.tsv, known_matches.tsv,
known_enrichment.tsv and known_motifs.txt."""

CSS = """
body{font-family:system-ui,-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:0;color:#1d2430;background:#f6f7f9}
main{max-width:1100px;margin:0 auto;padding:24px 28px 48px;background:#fff;overflow-wrap:anywhere}
h1{font-size:1.6em;margin:0 0 4px}h2{font-size:1.25em;margin:32px 0 10px;border-bottom:2px solid #e3e6ea;padding-bottom:4px}
h3{font-size:1.05em;margin:0 0 8px}
.sub{color:#5b6472;margin:0 0 18px}
.figures{display:grid;grid-template-columns:repeat(auto-fill,minmax(160px,1fr));gap:10px}
.figure{background:#f1f4f8;border-radius:6px;padding:10px 12px}
.figure .v{font-size:1.35em;font-weight:600}.figure .k{color:#5b6472;font-size:.85em}
section.motif{border:1px solid #e3e6ea;border-radius:8px;padding:14px 16px;margin:14px 0}
section.motif.weak{background:#fafafa;border-style:dashed}
.group{border-left:4px solid #9db4d3;padding-left:12px;margin:18px 0}
.badge{display:inline-block;font-size:.75em;font-weight:600;border-radius:10px;padding:1px 8px;margin-left:8px;vertical-align:middle}
.badge.yes{background:#dff3e4;color:#1a6b35}.badge.no{background:#f3e3e3;color:#8a2a2a}
.badge.repeat{background:#ece6f5;color:#4b2d7a}
.logos{display:flex;flex-wrap:wrap;gap:14px;margin-bottom:8px;max-width:100%}
.logos figure{margin:0;max-width:100%}.logos figcaption{font-size:.8em;color:#5b6472;text-align:center}
img.logo{max-height:150px;max-width:100%;height:auto;display:block}
.missing{display:flex;align-items:center;justify-content:center;height:150px;width:300px;max-width:100%;background:#f1f4f8;color:#8a93a0;font-size:.85em}
table{border-collapse:collapse;font-size:.9em;max-width:100%}
th,td{padding:4px 8px;text-align:left;border-bottom:1px solid #eef0f3;vertical-align:top}
th{background:#f1f4f8;font-weight:600}
th.sort{cursor:pointer}th.sort:after{content:" \\2195";color:#8a93a0}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
.facts td:first-child{color:#5b6472;padding-right:18px;white-space:nowrap}
code,.seq{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;overflow-wrap:anywhere;word-break:break-all}
.seq .flank{color:#9aa2ad}
table.heat td.cell{min-width:44px;text-align:center;font-variant-numeric:tabular-nums}
table.heat small{display:block;font-size:.75em;opacity:.8}
details{margin:8px 0 16px}summary{cursor:pointer;font-weight:600;padding:4px 0}
.none{color:#b0b6bf}.note{color:#5b6472;font-size:.85em}
.plus{color:#1a6b35}.minus{color:#a3202d}
dl.legend dt{font-weight:600;margin-top:6px}dl.legend dd{margin:2px 0 0 18px;color:#39424f}
ul.downloads{columns:2;max-width:720px}
figure.aligned img.logo{max-height:440px}ol.matches{margin:0;padding-left:20px}
table.enrichment td.num{white-space:nowrap}
"""

# Clicking a column head sorts the rows of its table body; the page's title
# names the directory the page lies in, which a later move may have renamed.
SCRIPT = """<script>
(function(){
  var parts=decodeURIComponent(location.pathname).split('/').filter(Boolean);
  if(parts.length>1){var d=parts[parts.length-2];document.title='cisprog '+d+': summary';
    var h=document.getElementById('title');if(h)h.textContent='cisprog '+d;
    var here=document.getElementById('where');if(here)here.textContent=d;}
  document.querySelectorAll('table.sortable').forEach(function(t){
    t.querySelectorAll('th.sort').forEach(function(th,i){
      th.addEventListener('click',function(){
        var body=t.tBodies[0],rows=[].slice.call(body.rows),up=th.dataset.up!=='1';
        th.dataset.up=up?'1':'0';
        rows.sort(function(a,b){var x=a.cells[i].dataset.key||a.cells[i].textContent,
          y=b.cells[i].dataset.key||b.cells[i].textContent,nx=parseFloat(x),ny=parseFloat(y);
          var c=(!isNaN(nx)&&!isNaN(ny))?nx-ny:x.localeCompare(y);return up?c:-c;});
        rows.forEach(function(r){body.appendChild(r);});
      });
    });
  });
})();
</script>
"""

DOWNLOADS = [
    ("motifs.tsv", "the motif table: significance, cores, similar and known motifs"),
    ("known_matches.tsv", "the three best known matches of each motif, with the known matrices"),
    ("known_enrichment.tsv", "every known matrix by its enrichment in the input"),
    ("motifs.meme", "the motifs' cores, MEME format"),
    ("motifs.jaspar", "the cores' count matrices, JASPAR format"),
    ("motifs.transfac", "the cores' count matrices, TRANSFAC format"),
    ("motifs.homer", "the cores with a detection threshold each, HOMER .motif format"),
    ("sites.bed", "every site, cut to its motif's core, BED (genome coordinates when the "
     "sequence names are chrom:start-end)"),
    ("run.json", "the whole run in one document"),
    ("summary.tsv", "the per-sequence table of this page"),
    ("pssm.txt", "the model summary and full count matrices"),
    ("info.txt", "the per-sequence site table of the run"),
]

FLANK = 5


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
        """The logo of the sites."""
        if not sites:
            return None
        return self.picture(stem, lambda painter: painter.render(sites, title, formats=("png",))[0])

    def get_aligned(self, stem, rows):
        """Logos one above the other (seqlogo.match_rows)."""
        return self.picture(stem, lambda painter: painter.render_aligned(rows, formats=("png",))[0])

    def picture(self, stem, draw):
        path = os.path.join(self.dir, stem + ".png")
        if os.path.isfile(path):
            return runfiles.read_bytes(path)
        if self.problem is None and self.painter is None:
            try:
                self.painter = seqlogo.LogoPainter(runfiles.need_matplotlib())
            except runfiles.MissingLibrary as err:
                self.problem = str(err)
                if not getattr(err, "said", False):
                    sys.stderr.write("%s: warning: logos left out: %s\n" % (PROG, err))
        return None if self.painter is None else draw(self.painter)


def img(png, alt):
    if png is None:
        return '<div class="missing" role="img" aria-label="%s">logo not available</div>' % esc(alt)
    data = base64.b64encode(png).decode("ascii")
    return '<img class="logo" alt="%s" src="data:image/png;base64,%s">' % (esc(alt), data)


def command_line(settings, fasta, outdir):
    """The options that give these settings, as settings.txt records them."""
    if not settings:
        return None
    words = ["cisprog", "-f", fasta, "-o", os.path.dirname(os.path.normpath(outdir)) or "."]
    for key, opt in (("max_programs", "-r"), ("max_motifs", "-m"), ("iterations", "-i"),
                     ("runs", "-t"), ("threads", "-n"), ("seed", "-a"), ("start_width", "-s"),
                     ("min_width", "-w"), ("max_width", "-W"), ("min_sites", "-S"),
                     ("min_sequences", "-C"), ("convergence", "-c"),
                     ("initial_motif_probability", "-z"), ("pseudo", "-p"),
                     ("pseudo_gamma", "-g"), ("pseudo_present", "-Y"), ("pseudo_absent", "-N"),
                     ("background_order", "-b")):
        if key in settings:
            value = settings[key]
            words += [opt, ("%g" % value) if isinstance(value, float) else str(value)]
    if settings.get("posterior_trace"):
        words += ["-v", "2"]
    elif "progress_file" in settings:
        words += ["-v", "1" if settings["progress_file"] else "0"]
    if settings.get("both_strands") is False:
        words.append("-R")
    if settings.get("remove_low_information"):
        words.append("-e")
    return " ".join(words + runfiles.long_option_words(settings))


def timing(outdir, info_path, runs):
    """The date the analysis started (its settings.txt), and its wall time:
    from then to the end of the last run finished when the page is made (this
    run's info.txt or another's completion marker), said as the whole
    analysis's once all `runs` runs are done. Nones when not known."""
    try:
        began = os.path.getmtime(runfiles.settings_path(outdir))
        ends = [os.path.getmtime(info_path)]
    except OSError:
        return None, None
    parent = os.path.dirname(os.path.normpath(outdir)) or "."
    finished = {os.path.basename(os.path.normpath(outdir))}
    try:
        names = os.listdir(parent)
    except OSError:
        names = []
    for name in names:
        marker = os.path.join(parent, name, "complete.txt")
        if os.path.isfile(marker):
            finished.add(name)
            ends.append(os.path.getmtime(marker))
    seconds = max(0.0, max(ends) - began)
    if seconds < 120:
        wall = "%.0f s" % seconds
    elif seconds < 7200:
        wall = "%.1f min" % (seconds / 60)
    else:
        wall = "%.1f h" % (seconds / 3600)
    if runs and len(finished) >= runs:
        wall += " (the whole analysis, from its start to the end of its last run)"
    elif runs:
        wall += (" so far (from the start of the analysis; %d of its %d runs had finished when "
                 "this page was made)" % (len(finished), runs))
    else:
        wall += " (from the start of the analysis to the end of this run)"
    return time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(began)), wall


def known_collections(outdir):
    """The known-motif collections searched (path, matrices), or None when the
    run directory does not say."""
    path = os.path.join(outdir, "known_motifs.txt")
    if not os.path.exists(path):
        return None
    found = []
    for line in runfiles.read_lines(path):
        if line:
            name, _, count = line.rpartition("\t")
            found.append((name, count))
    return found


def motif_groups(motifs, table):
    """Motifs sorted by significance, near-copies (similar cores) together:
    each group in the order of its best member."""
    numbers = {m.number for m in motifs}
    parent = {k: k for k in numbers}

    def root(k):
        while parent[k] != k:
            k = parent[k]
        return k
    for k in numbers:
        row = table.get(k)
        for other in (row.similar if row else []):
            if other in numbers:
                parent[root(other)] = root(k)

    def key(m):
        row = table.get(m.number)
        return (row.significance_value if row else float("inf"), m.number)
    groups = {}
    for m in sorted(motifs, key=key):
        groups.setdefault(root(m.number), []).append(m)
    return sorted(groups.values(), key=lambda g: key(g[0]))


def site_with_flanks(record, site, core):
    """The site as it reads on its strand, core in capitals, with FLANK bases
    of context on each side in grey."""
    seq = record.seq
    lo, hi = max(0, core.start - FLANK), min(len(seq), core.end + FLANK)
    window = seq[lo:hi].upper()
    if site.strand == "-":
        window = runfiles.revcomp(window)
        left, right = hi - core.end, core.start - lo
    else:
        left, right = core.start - lo, hi - core.end
    mid = window[left:len(window) - right]
    return ('<span class="flank">%s</span>%s<span class="flank">%s</span>'
            % (window[:left].lower(), mid, window[len(window) - right:].lower()))


NO_COLLECTION = ('<span class="none">no known-motif collection is installed: install the Debian '
                 'package r-bioc-pwmenrich, or name a MEME or JASPAR file in CISPROG_MOTIF_DB</span>')


def strength_text(evalue_text, evalue):
    if evalue is None:
        return "no E-value"
    return "%s: E-value %s" % ("close" if evalue < CLOSE_MATCH else "weak, could be chance",
                               esc(evalue_text))


def matrix_link(identifier, name):
    """A known matrix's identifier (linked to its JASPAR page where it has one) and name."""
    url = runfiles.matrix_url(identifier)
    ident = '<a href="%s">%s</a>' % (esc(url), esc(identifier)) if url else esc(identifier)
    return "<b>%s</b>%s" % (ident, "" if name == identifier else " " + esc(name))


def match_text(row, collections, matches):
    """The known matches of a motif: the best three of known_matches.tsv, or
    the one best match of motifs.tsv in a run directory without that file."""
    if collections is not None and not collections:
        return NO_COLLECTION
    if matches:
        return ('<ol class="matches">%s</ol>' % "".join(
            "<li>%s (%s; mean column correlation %.2f, offset %d, %s strand)</li>"
            % (matrix_link(m.id, m.name), strength_text(m.evalue, m.evalue_value), m.score,
               m.offset, "same" if m.strand == "+" else "other") for m in matches))
    if row is None or not row.best_match:
        return '<span class="none">none</span>'
    return ("<b>%s</b> (%s; mean column correlation %.2f, offset %d, %s strand)"
            % (esc(row.best_match), strength_text(row.match_evalue, row.match_evalue_value),
               row.match_score, row.match_offset, "same" if row.match_strand == "+" else "other"))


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
    table = runfiles.read_motif_table(args.outdir)
    collections = known_collections(args.outdir)
    known_matches = runfiles.read_known_matches(args.outdir) or {}
    enrichment = runfiles.read_enrichment(args.outdir)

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
    presence = {p.number: p.presence for p in pssm.programs}
    defined_by = {p.number: pssm.defining(p) for p in pssm.programs}
    order = sorted(programs, key=lambda j: (-len(programs[j]), j))

    dirname = os.path.basename(os.path.normpath(args.outdir))
    run_label = ("run %d" % pssm.run) if pssm.run is not None else dirname
    posterior = ("%.2f" % pssm.posterior) if pssm.posterior is not None else "not recorded"
    both = settings.get("both_strands")
    if both is None:
        both = any(s is not None and s.strand == "-" for r in rows for s in r.sites.values())
    significant = sum(1 for m in motifs if table.get(m.number) and table[m.number].significant)

    out = []
    w = out.append
    w("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")
    w("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
    w("<title>cisprog %s: summary</title>\n<style>%s</style>\n</head>\n<body>\n<main>\n" % (esc(dirname), CSS))
    w("<h1 id=\"title\">cisprog %s</h1>\n" % esc(dirname))
    w("<p class=\"sub\">Input <code>%s</code> &middot; %s, in the directory <code id=\"where\">%s</code></p>\n"
      % (esc(args.fasta), esc(run_label), esc(dirname)))

    figures = [
        ("sequences", len(rows)),
        ("programs", pssm.num_programs),
        ("motifs", pssm.num_motifs),
    ]
    if any(row.assessed for row in table.values()):
        figures.append(("significant motifs", significant))
    figures += [
        ("full log posterior", posterior),
        ("strands searched", "both" if both else "forward only"),
    ]
    total_len = sum(len(r) for r in records)
    figures.append(("bases in the input", total_len))
    for key, label in (("seed", "primary seed"), ("background_order", "background order"),
                       ("iterations", "iterations per run")):
        if key in settings:
            figures.append((label, settings[key]))
    w("<h2>The analysis</h2>\n<div class=\"figures\">\n")
    for label, value in figures:
        w("<div class=\"figure\"><div class=\"v\">%s</div><div class=\"k\">%s</div></div>\n"
          % (esc(value), esc(label)))
    w("</div>\n<table class=\"facts\" id=\"provenance\">\n")
    began, wall = timing(args.outdir, args.info, settings.get("runs"))
    command = command_line(settings, args.fasta, args.outdir)
    for label, value in (("command", "<code>%s</code>" % esc(command) if command else None),
                         ("cisprog version", esc(runfiles.cisprog_version() or "not recorded")),
                         ("started", esc(began) if began else None),
                         ("wall time", esc(wall) if wall else None)):
        w("<tr><td>%s</td><td>%s</td></tr>\n"
          % (esc(label), value if value else '<span class="none">not recorded</span>'))
    w("</table>\n")

    w("<h2>Downloads</h2>\n<ul class=\"downloads\" id=\"downloads\">\n")
    for name, what in DOWNLOADS:
        w("<li><a href=\"%s\">%s</a>: %s</li>\n" % (esc(name), esc(name), esc(what)))
    # The posterior trace is drawn from posteriors.txt, which only -v 2 writes.
    traced = os.path.isfile(os.path.join(args.outdir, "posteriors.txt"))
    plots = (["posterior_trace"] if traced else []) + ["presence_heatmap"] + \
        ["site_positions_%02d" % m.number for m in motifs]
    for stem in plots:
        w("<li><a href=\"plots/%s.png\">plots/%s.png</a> (<a href=\"plots/%s.pdf\">pdf</a>)</li>\n"
          % (stem, stem, stem))
    w("</ul>\n<p class=\"note\">The plots are drawn by plotRun.r where R is installed%s.</p>\n"
      % ("" if traced else "; the posterior trace needs <code>-v 2</code>"))

    w("<h2>Reading this page</h2>\n<dl class=\"legend\" id=\"legend\">\n")
    w("<dt>program</dt><dd>a group of sequences that share which motifs they carry and which "
      "they lack (a regulatory module); each sequence belongs to one.</dd>\n")
    w("<dt>full log posterior</dt><dd>the natural logarithm of how probable the whole model "
      "(motifs, sites, programs) is given the sequences; higher is better, and the run with the "
      "highest becomes bestSolution. It compares runs of one input only.</dd>\n")
    w("<dt>consensus letters</dt><dd>per column: a capital for a base in more than 80% of the "
      "sites, lower case above 50%; M (A/C), R (A/G), W (A/T), S (C/G), Y (C/T), K (G/T) for a "
      "pair of bases together above 90%; N otherwise.</dd>\n")
    w("<dt>significance</dt><dd>the expected number of motifs at least this strong in motif-free "
      "sequences of the same lengths and dinucleotide composition; below %s the motif is called "
      "significant. The core is the run of columns from the first to the last that holds at "
      "least 0.5 bits.</dd>\n" % SIGNIFICANCE_LEVEL)
    w("<dt>known matches</dt><dd>the known matrices whose columns align best with the core "
      "(the three least likely by chance), with the mean column correlation of each alignment, "
      "drawn under the core's logo as they align. A match's E-value is the expected number "
      "of known matrices that would match as well a random core made of the same columns in "
      "another order (the same width and composition); the match is called close below %s, "
      "else it could well be chance (AT-rich cores, for one, resemble many AT-rich matrices)."
      "</dd>\n" % CLOSE_MATCH)
    w("<dt>known motifs in the input</dt><dd>which known matrices have a site in more of the "
      "input's sequences than in shuffles of them that keep each sequence's dinucleotides: "
      "what the input is enriched for, whether or not the learning found it as a motif.</dd>\n")
    if any(row.low_complexity for row in table.values()):
        w("<dt>low complexity</dt><dd>a motif of repeated sequence (a run of one base, a tandem "
          "repeat such as (CA)n or (CAG)n, a stretch of evenly mixed bases): its core repeats "
          "itself with a period of one to three columns. Such sequence stands out of any "
          "shuffle, so these motifs are not counted as significant unless the analysis ran "
          "with --keep-low-complexity.</dd>\n")
    w("</dl>\n")

    # Motifs, by significance, near-copies grouped.
    logos = Logos(args.outdir)
    w("<h2>Motifs</h2>\n")
    if not motifs:
        w("<p>This run found no motif.</p>\n")
    elif not table:
        w("<p class=\"note\">This run directory has no motifs.tsv: no significance, cores or "
          "known matches.</p>\n")
    for group in motif_groups(motifs, table):
        if len(group) > 1:
            w("<div class=\"group\"><p class=\"note\">Motifs %s have similar cores: likely copies "
              "of one motif.</p>\n" % esc(", ".join(str(m.number) for m in group)))
        for m in group:
            carriers = [(p.number, p.presence[m.number]) for p in pssm.programs
                        if m.number in defined_by[p.number]]
            w_motif(w, m, table.get(m.number), collections, rows, records, texts, logos, pseudo,
                    carriers, known_matches.get(m.number))
        if len(group) > 1:
            w("</div>\n")

    if enrichment is not None:
        w_enrichment(w, enrichment, collections)

    # Programs and the motifs that define them.
    w("<h2>Programs and motifs</h2>\n<ul id=\"program-list\">\n")
    for j in order:
        rates = presence.get(j, {})
        defining = [k for k in sorted(rates) if k in defined_by.get(j, ())]
        weak = [k for k in defining
                if table.get(k) is not None and table[k].assessed and not table[k].significant]
        if defining:
            what = "defined by " + ", ".join(
                '<a href="#motif-%d">motif %d</a> (%d of %d%s)'
                % (k, k, rates[k][0], rates[k][1], "; not significant" if k in weak else "")
                for k in defining)
        else:
            what = "carries no motif"
        flag = ""
        if defining and len(weak) == len(defining):
            flag = (' <span class="badge no">no significant motif</span> <span class="note">'
                    'none of the motifs that define it is significant: the grouping may be chance'
                    '</span>')
        w("<li%s>Program %d, %d sequences: %s%s</li>\n"
          % (' class="unsupported"' if flag else "", j, len(programs[j]), what, flag))
    w("</ul>\n")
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
      "&minus; marks a site on the reverse strand. Hover a site for its bases.</p>\n")
    for j in order:
        members = programs[j]
        declared = sizes.get(j)
        w("<details class=\"program\" id=\"program-%d\"%s>\n<summary>Program %d: %d sequences%s</summary>\n"
          % (j, " open" if len(members) <= 60 else "", j, len(members),
             "" if declared in (None, len(members)) else " (pssm.txt says %d)" % declared))
        w("<table>\n<tr><th class=\"num\">#</th><th>name</th><th>header</th><th class=\"num\">length</th>"
          "<th>sites</th></tr>\n")
        for r in members:
            rec = records[r.index - 1]
            rest = r.header[len(r.name):].strip() if r.name else r.header
            cells = []
            for m in motifs:
                site = r.sites.get(m.number)
                if site is not None:
                    cls = "plus" if site.strand == "+" else "minus"
                    cells.append('<span class="%s" title="%s">motif&nbsp;%d:&nbsp;%d&nbsp;%s</span>'
                                 % (cls, esc(texts[m.number][r.index]), m.number, site.start,
                                    "+" if site.strand == "+" else "&minus;"))
            w("<tr><td class=\"num\">%d</td><td>%s</td><td>%s</td><td class=\"num\">%d</td><td>%s</td></tr>\n"
              % (r.index, esc(r.name) if r.name else '<span class="none">(no header)</span>',
                 esc(rest), len(rec), " &middot; ".join(cells) or '<span class="none">none</span>'))
        w("</table>\n</details>\n")
    w("</main>\n%s</body>\n</html>\n" % SCRIPT)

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


SIGNIFICANCE_LEVEL = 0.05
# A known match is called close only when so good a match to a random core of
# the same columns is this rare over the whole collection.
CLOSE_MATCH = 0.05


# The enrichment table shows every enriched matrix, and at least this many.
ENRICHMENT_SHOWN = 10


def w_enrichment(w, enrichment, collections):
    """The known matrices by their enrichment in the input (known_enrichment.tsv)."""
    w("<h2 id=\"known-enrichment\">Known motifs in the input</h2>\n")
    if not enrichment:
        w("<p>%s</p>\n" % (NO_COLLECTION if not collections else
                           '<span class="none">no sequence of the input could be scanned</span>'))
        return
    first = enrichment[0]
    enriched = sum(1 for e in enrichment if e.enriched)
    w("<p class=\"note\">Each known matrix was looked for in the input and in %d dinucleotide "
      "shuffles of every sequence: a sequence carries it where a window scores at least the "
      "matrix's threshold (the log-odds score, natural log, that a random window of the input's "
      "composition reaches once in 10,000). p is the chance of so many input carriers when the "
      "input holds the matrix no more than its shuffles do, q the same corrected for the %d "
      "matrices tested (Benjamini-Hochberg); a matrix is called enriched below q %s.</p>\n"
      % (first.shuffled_sequences // max(1, first.input_sequences), len(enrichment),
         "%g" % ENRICHED_LEVEL))
    w("<p id=\"enrichment-summary\"><b>%d of %d</b> known matrices are enriched.</p>\n"
      % (enriched, len(enrichment)))
    shown = enrichment[:max(enriched, ENRICHMENT_SHOWN)]
    rest = enrichment[len(shown):]

    def table(rows, ident):
        w("<table class=\"sortable enrichment\" id=\"%s\"><thead><tr><th class=\"sort num\">rank</th>"
          "<th class=\"sort\">matrix</th><th class=\"sort\">collection</th>"
          "<th class=\"sort num\">input sequences with a site</th>"
          "<th class=\"sort num\">shuffled sequences with a site</th><th class=\"sort num\">p</th>"
          "<th class=\"sort num\">q</th><th class=\"sort\">enriched</th></tr></thead>\n<tbody>\n" % ident)
        for e in rows:
            w("<tr><td class=\"num\">%d</td><td>%s</td><td>%s</td>"
              "<td class=\"num\" data-key=\"%d\">%d of %d (%.0f%%)</td>"
              "<td class=\"num\" data-key=\"%d\">%d of %d (%.0f%%)</td>"
              "<td class=\"num\" data-key=\"%s\">%s</td><td class=\"num\" data-key=\"%s\">%s</td>"
              "<td>%s</td></tr>\n"
              % (e.rank, matrix_link(e.id, e.name), esc(os.path.basename(e.collection)),
                 e.input_carriers, e.input_carriers, e.input_sequences,
                 100.0 * e.input_carriers / max(1, e.input_sequences),
                 e.shuffled_carriers, e.shuffled_carriers, e.shuffled_sequences,
                 100.0 * e.shuffled_carriers / max(1, e.shuffled_sequences),
                 esc(e.p_value), esc(e.p_value), esc(e.q_value), esc(e.q_value),
                 '<span class="badge yes">enriched</span>' if e.enriched else "no"))
        w("</tbody></table>\n")
    table(shown, "enrichment")
    if rest:
        w("<details><summary>The other %d matrices</summary>\n" % len(rest))
        table(rest, "enrichment-rest")
        w("</details>\n")


# A known matrix is called enriched below this q-value (the program's level).
ENRICHED_LEVEL = 0.05


def w_motif(w, m, row, collections, rows, records, texts, logos, pseudo, programs, matches):
    """One motif's section: core logo (with its known matches aligned under
    it), facts, the full motif and the sites on demand. programs: (number,
    (carriers, size, rate)) of the programs that carry it; matches: its rows
    of known_matches.tsv, the best first."""
    carriers = [r for r in rows if r.sites.get(m.number) is not None]
    plus = sum(1 for r in carriers if r.sites[m.number].strand == "+")
    minus = len(carriers) - plus
    core = runfiles.core_motif(m, row)
    core_sites = [runfiles.site_text(records[r.index - 1], runfiles.core_site(r.sites[m.number], row))
                  for r in carriers]
    weak = row is not None and row.assessed and not row.significant
    badge = ""
    if row is not None and row.assessed:
        badge = ('<span class="badge yes">significant</span>' if row.significant
                 else '<span class="badge no">not significant</span>')
        if row.low_complexity:
            badge += '<span class="badge repeat">low complexity</span>'
    w("<section class=\"motif%s\" id=\"motif-%d\">\n<h3>Motif %d%s</h3>\n<div class=\"logos\">\n"
      % (" weak" if weak else "", m.number, m.number, badge))
    if row is not None and matches and core_sites:
        png = logos.get_aligned("motif_%02d_matches" % m.number,
                                seqlogo.match_rows(m.number, core_sites, matches))
        w("<figure class=\"aligned\">%s<figcaption>core, with its known matches aligned under it"
          "</figcaption></figure>\n" % img(png, "Logo of motif %d, core, and its known matches" % m.number))
    else:
        stem = "motif_%02d" % m.number if row is None or core.width == m.width else "motif_%02d_core" % m.number
        png = logos.get(stem, core_sites, "Motif %d, core (%d sites)" % (m.number, len(core_sites)))
        w("<figure>%s<figcaption>%s</figcaption></figure>\n"
          % (img(png, "Logo of motif %d, core" % m.number), "core" if row else "motif"))
    w("</div>\n<table class=\"facts\">\n")
    bits = m.information(pseudo)
    facts = []
    if row is not None:
        facts += [
            ("significance", "%s%s" % (esc(row.significance), "" if row.significant else " (not significant)")
             if row.assessed else "not computed in this run directory (bestSolution has it)"),
            ("core", "<code>%s</code>, columns %d to %d of %d, %.1f bits"
             % (esc(row.core_consensus), row.core_start + 1, row.core_end, m.width, row.bits)),
            ("known matches" if matches else "best known match", match_text(row, collections, matches)),
        ]
        if row.low_complexity:
            facts.append(("low complexity", "a repeat or a run of few bases (see the legend)%s"
                          % ("" if row.significant else "; not among the significant motifs")))
        if row.similar:
            facts.append(("similar motifs", ", ".join('<a href="#motif-%d">motif %d</a>' % (k, k)
                                                      for k in row.similar)))
    facts.append(("programs", ", ".join(
        '<a href="#program-%d">program %d</a> (%d of %d sequences)' % (j, j, c, n)
        for j, (c, n, _) in programs) or '<span class="none">none carries it in half of its '
        'sequences</span>'))
    facts += [
        ("sites", "%d in %d of %d sequences (%.0f%%); %d forward, %d reverse"
         % (m.nsites, len(carriers), len(rows), 100.0 * len(carriers) / max(1, len(rows)), plus, minus)),
        ("consensus", "<code>%s</code> (reverse <code>%s</code>), width %d"
         % (esc(m.consensus), esc(m.revconsensus), m.width)),
        ("information content", "%.1f bits over the whole motif" % sum(bits)),
    ]
    for label, value in facts:
        w("<tr><td>%s</td><td>%s</td></tr>\n" % (esc(label), value))
    w("</table>\n")
    fwd = [texts[m.number][i] for i in sorted(texts[m.number])]
    rev = [runfiles.revcomp(s) for s in fwd]
    w("<details class=\"full\"><summary>The full motif (%d columns)</summary>\n<div class=\"logos\">\n" % m.width)
    for stem, sites, caption in (("motif_%02d" % m.number, fwd, "motif"),
                                 ("motif_%02d_rc" % m.number, rev, "reverse complement")):
        png = logos.get(stem, sites, "Motif %d%s (%d sites)"
                        % (m.number, ", reverse complement" if stem.endswith("_rc") else "", len(fwd)))
        w("<figure>%s<figcaption>%s</figcaption></figure>\n"
          % (img(png, "Logo of motif %d, %s" % (m.number, caption)), caption))
    w("</div>\n</details>\n")
    w("<details class=\"sites\"><summary>Sites (%d)</summary>\n" % len(carriers))
    w("<table class=\"sortable\"><thead><tr><th class=\"sort\">sequence</th><th class=\"sort num\">position</th>"
      "<th class=\"sort\">strand</th><th>site, with %d flanking bases</th></tr></thead>\n<tbody>\n" % FLANK)
    for r in carriers:
        site = r.sites[m.number]
        part = runfiles.core_site(site, row)
        w("<tr><td data-key=\"%d\">%s</td><td class=\"num\">%d</td><td>%s</td><td class=\"seq\">%s</td></tr>\n"
          % (r.index, esc(r.name or "seq%d" % r.index), part.start,
             "+" if site.strand == "+" else "&minus;", site_with_flanks(records[r.index - 1], site, part)))
    w("</tbody></table>\n</details>\n</section>\n")


def main():
    ap = runfiles.parser(PROG, DESCRIPTION)
    ap.add_argument("fasta", metavar="FASTA", help="the run's input file")
    ap.add_argument("info", metavar="INFO", help="the run's info.txt")
    ap.add_argument("pssm", metavar="PSSM", help="the run's pssm.txt")
    ap.add_argument("outdir", metavar="OUTDIR", help="the run directory, which receives the summary")
    build(ap.parse_args())


if __name__ == "__main__":
    runfiles.run_script(PROG, main)
