"""Sequence logos in bits, drawn with matplotlib from a motif's aligned sites.

Each column is a stack of letters whose total height is the column's
information (2 bits minus its entropy, less the usual small-sample correction
3 / (2 ln 2 n) for n sites), each letter as high as its share of the column;
the most frequent letter stands on top.
"""
import io
import math

COLOURS = {"A": "#109648", "C": "#255C99", "G": "#F7B32B", "T": "#D62839"}


def column_heights(sites):
    """Per column, the (letter, height in bits) pairs, smallest first."""
    n = len(sites)
    width = len(sites[0]) if n else 0
    correction = 3.0 / (2.0 * math.log(2) * n) if n else 0.0
    columns = []
    for j in range(width):
        freqs = {b: sum(1 for s in sites if s[j] == b) / n for b in "ACGT"}
        entropy = -sum(f * math.log2(f) for f in freqs.values() if f > 0)
        info = max(0.0, 2.0 - entropy - correction)
        columns.append(sorted(((b, f * info) for b, f in freqs.items() if f > 0),
                              key=lambda bh: (bh[1], bh[0])))
    return columns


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

    def figure(self, sites, title):
        plt = self.plt
        columns = column_heights(sites)
        width = len(columns)
        fig, ax = plt.subplots(figsize=(max(2.8, 0.42 * width + 1.1), 2.1))
        for j, stack in enumerate(columns):
            y = 0.0
            for letter, h in stack:
                if h > 1e-6:
                    self._letter(ax, letter, j + 1, y, h)
                    y += h
        ax.set_xlim(0.5, width + 0.5)
        ax.set_ylim(0, 2)
        ax.set_xticks(range(1, width + 1))
        ax.set_yticks([0, 1, 2])
        ax.set_ylabel("bits")
        ax.tick_params(labelsize=8)
        for side in ("top", "right"):
            ax.spines[side].set_visible(False)
        ax.set_title(title, fontsize=9)
        fig.tight_layout(pad=0.4)
        return fig

    def render(self, sites, title, formats=("png", "svg")):
        """The logo as bytes, one entry per format."""
        fig = self.figure(sites, title)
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
