"""Sequence logos in bits, drawn with matplotlib from a motif's aligned sites
or from a matrix of base frequencies.

Each column is a stack of letters whose total height is the column's
information (2 bits minus its entropy, less, for sites, the usual small-sample
correction 3 / (2 ln 2 n) for n sites), each letter as high as its share of
the column; the most frequent letter stands on top.
"""
import io
import math

COLOURS = {"A": "#109648", "C": "#255C99", "G": "#F7B32B", "T": "#D62839"}


def stack(freqs, correction=0.0):
    """One column's (letter, height in bits) pairs, smallest first, from its
    frequencies {letter: share}."""
    entropy = -sum(f * math.log2(f) for f in freqs.values() if f > 0)
    info = max(0.0, 2.0 - entropy - correction)
    return sorted(((b, f * info) for b, f in freqs.items() if f > 0), key=lambda bh: (bh[1], bh[0]))


def column_heights(sites):
    """Per column of the sites, the (letter, height in bits) pairs, smallest first."""
    n = len(sites)
    width = len(sites[0]) if n else 0
    correction = 3.0 / (2.0 * math.log(2) * n) if n else 0.0
    return [stack({b: sum(1 for s in sites if s[j] == b) / n for b in "ACGT"}, correction)
            for j in range(width)]


def frequency_heights(columns):
    """Per column of a frequency matrix ([pA, pC, pG, pT] each), the stacks."""
    return [stack(dict(zip("ACGT", col))) for col in columns]


def reverse_complement(columns):
    """A frequency matrix read on the other strand."""
    return [[col[3], col[2], col[1], col[0]] for col in reversed(columns)]


def match_rows(number, core_sites, matches):
    """The rows of a motif's core logo with its known matches under it, each
    known matrix on the strand and at the offset it aligns with the core.
    matches: objects with rank, id, name, evalue, offset, strand and
    frequencies (known_matches.tsv's rows)."""
    rows = [("Motif %d, core (%d sites)" % (number, len(core_sites)), column_heights(core_sites), 0)]
    for m in matches:
        freqs = m.frequencies if m.strand == "+" else reverse_complement(m.frequencies)
        title = "%d. %s %s, E-value %s%s" % (m.rank, m.id, m.name if m.name != m.id else "", m.evalue,
                                           "" if m.strand == "+" else ", other strand")
        rows.append((title.replace("  ", " "), frequency_heights(freqs), m.offset))
    return rows


class LogoPainter:
    """Holds matplotlib and the glyph outlines, so many logos share one set-up."""

    def __init__(self, plt):
        from matplotlib.font_manager import FontProperties
        from matplotlib.textpath import TextPath
        self.plt = plt
        plt.rcParams["svg.hashsalt"] = "sequence-logo"  # stable ids: same input, same file
        font = FontProperties(family="DejaVu Sans", weight="bold")
        self.glyphs = {}
        for letter in "ACGT":
            path = TextPath((0, 0), letter, size=1, prop=font)
            ext = path.get_extents()
            self.glyphs[letter] = (path, ext)

    def _letter(self, ax, letter, x, y, height):
        from matplotlib.patches import PathPatch
        from matplotlib.transforms import Affine2D
        path, ext = self.glyphs[letter]
        width = 0.9
        t = (Affine2D()
             .translate(-ext.x0, -ext.y0)
             .scale(width / ext.width, height / ext.height)
             .translate(x - width / 2, y))
        ax.add_patch(PathPatch(t.transform_path(path), facecolor=COLOURS[letter],
                               edgecolor="none"))

    def _stacks(self, ax, columns, start):
        """Draws the stacks with column j at x = start + j + 1."""
        for j, column in enumerate(columns):
            y = 0.0
            for letter, h in column:
                if h > 1e-6:
                    self._letter(ax, letter, start + j + 1, y, h)
                    y += h

    @staticmethod
    def _axes(ax, lo, hi, title):
        ax.set_xlim(lo + 0.5, hi + 0.5)
        ax.set_ylim(0, 2)
        ax.set_yticks([0, 1, 2])
        ax.set_ylabel("bits")
        ax.tick_params(labelsize=8)
        for side in ("top", "right"):
            ax.spines[side].set_visible(False)
        ax.set_title(title, fontsize=9)

    def figure(self, sites, title):
        columns = column_heights(sites)
        width = len(columns)
        fig, ax = self.plt.subplots(figsize=(max(2.8, 0.42 * width + 1.1), 2.1))
        self._stacks(ax, columns, 0)
        self._axes(ax, 0, width, title)
        ax.set_xticks(range(1, width + 1))
        fig.tight_layout(pad=0.4)
        return fig

    def aligned_figure(self, rows):
        """Logos one above the other on one column scale: rows of (title,
        stacks, start), the first column of each at x = start + 1; the
        columns of the first row are numbered."""
        lo = min(0, min(start for _, _, start in rows))
        hi = max(start + len(stacks) for _, stacks, start in rows)
        width = hi - lo
        fig, axes = self.plt.subplots(len(rows), 1, sharex=True, squeeze=False,
                                      figsize=(max(2.8, 0.42 * width + 1.1), 1.55 * len(rows) + 0.3))
        for ax, (title, stacks, start) in zip(axes[:, 0], rows):
            self._stacks(ax, stacks, start)
            self._axes(ax, lo, hi, title)
            ax.set_xticks(range(1, len(rows[0][1]) + 1))
        fig.tight_layout(pad=0.4)
        return fig

    def render(self, sites, title, formats=("png", "svg")):
        """The logo as bytes, one entry per format."""
        return self.render_figure(self.figure(sites, title), formats)

    def render_aligned(self, rows, formats=("png", "svg")):
        """aligned_figure's logos as bytes, one entry per format."""
        return self.render_figure(self.aligned_figure(rows), formats)

    def render_figure(self, fig, formats):
        out = []
        try:
            for fmt in formats:
                buf = io.BytesIO()
                if fmt == "png":
                    fig.savefig(buf, format="png", dpi=150, metadata={"Software": None})
                else:
                    fig.savefig(buf, format=fmt, metadata={"Date": None})
                out.append(buf.getvalue())
        finally:
            self.plt.close(fig)
        return out
