"""Real data that Debian packages ship, where they install it: JASPAR matrices,
fly promoter sequences and small example sets with a known motif.

A missing file ends the calling script with the package to install.
"""
import gzip
import os
import sys

# R libraries of Debian's packages first, then a local one.
R_LIBRARIES = ["/usr/lib/R/site-library", "/usr/local/lib/R/site-library", "/usr/lib/R/library"]

PACKAGES = {
    # name: (Debian package, path or path under an R library)
    "jaspar_insects": ("r-bioc-pwmenrich", "R:PWMEnrich/extdata/jaspar-insecta.jaspar"),
    "jaspar_vertebrates": ("r-bioc-pwmenrich", "R:PWMEnrich/extdata/pfm_vertebrates.txt"),
    "tinman": ("r-bioc-pwmenrich", "R:PWMEnrich/extdata/tinman-early-top20.fa"),
    "fly_upstream": ("r-bioc-biostrings", "R:Biostrings/extdata/dm3_upstream2000.fa.gz"),
    "crp": ("glam2", "/usr/share/doc/glam2/examples/crp0.s"),
    "gal": ("libtfbs-perl", "/usr/share/doc/libtfbs-perl/examples/t/test_meme.fa"),
}


def find(name, required=True):
    """The path of a shipped file, or None (or an exit) when it is not installed.
    CISPROG_JASPAR_DIR names another directory of the JASPAR collections, as
    it does for cisprog."""
    package, path = PACKAGES[name]
    candidates = [path]
    if path.startswith("R:"):
        candidates = [os.path.join(lib, path[2:]) for lib in R_LIBRARIES]
        jaspar_dir = os.environ.get("CISPROG_JASPAR_DIR")
        if jaspar_dir and path.startswith("R:PWMEnrich/"):
            candidates.insert(0, os.path.join(jaspar_dir, os.path.basename(path)))
    for c in candidates:
        if os.path.exists(c):
            return c
    if required:
        sys.exit("%s is not installed (apt-get install %s)" % (candidates[-1], package))
    return None


def read_fasta(path):
    """[(header, sequence)] of a plain or gzip FASTA file; the header is the
    first word after '>'."""
    opener = gzip.open if path.endswith(".gz") else open
    records = []
    with opener(path, "rt") as f:
        for line in f:
            line = line.strip()
            if line.startswith(">"):
                records.append([line[1:].split()[0] if line[1:].split() else "", []])
            elif line and records:
                records[-1][1].append(line)
    return [(h, "".join(parts)) for h, parts in records]


def read_jaspar(path, wanted):
    """The count matrix (columns of A, C, G, T counts) of the JASPAR matrix
    with ID `wanted`, or None when the file has none: records of four rows,
    A, C, G and T, bracketed and labelled or plain."""
    rows, current = [], None
    with open(path) as f:
        for line in f:
            if line.startswith(">"):
                current = line[1:].split()[0]
            elif current == wanted and line.strip():
                numbers = line.split("[")[1].split("]")[0] if "[" in line else line
                rows.append([float(x) for x in numbers.split()])
    if not rows:
        return None
    if len(rows) != 4 or len({len(r) for r in rows}) != 1:
        sys.exit("matrix %s in %s is not four rows of counts" % (wanted, path))
    return [list(col) for col in zip(*rows)]
