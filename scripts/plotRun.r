# Plots of one cisprog run with base R only, as PNG and PDF in RUNDIR/plots/:
# the posterior trace, the program-by-motif presence heat map, and where each
# motif's sites lie along the sequences.

prog <- "plotRun.r"

usage <- function() {
  cat(
"usage: Rscript plotRun.r RUNDIR

Draws, as PNG and PDF under RUNDIR/plots/:

  posterior_trace       the full log posterior at every step of
                        posteriors.txt (written with -v 2), one colour per
                        learning phase
  presence_heatmap      the fraction of each program's sequences that carry
                        each motif
  site_positions_NN     for motif NN, a histogram of its site centres relative
                        to sequence length, forward and reverse strand apart

Sequence lengths come from the input file named in the output directory's
settings.txt (or from RUNDIR/summary.tsv); without either, the site positions
are drawn in bases. Needs only base R (Debian: r-base-core).
", sep = "")
}

fail <- function(...) stop(paste0(...), call. = FALSE)

read_text <- function(path) {
  if (!file.exists(path)) fail("cannot read ", path, ": No such file or directory")
  if (dir.exists(path)) fail("cannot read ", path, ": Is a directory")
  if (file.access(path, 4) != 0) fail("cannot read ", path, ": Permission denied")
  # Lines end at line feeds only: a carriage return inside a header is text.
  raw <- readBin(path, "raw", n = file.info(path)$size)
  if (length(raw) == 0) return(character(0))
  raw[raw == as.raw(0)] <- as.raw(32)
  text <- rawToChar(raw)
  Encoding(text) <- "bytes"
  lines <- strsplit(text, "\n", fixed = TRUE, useBytes = TRUE)[[1]]
  lines
}

# pssm.txt: the motif numbers, widths and site counts, the program sizes.
read_pssm <- function(path) {
  lines <- read_text(path)
  if (length(lines) < 4 || !grepl("^Number of sequences: [0-9]+$", lines[1]))
    fail(path, ": not a model summary (no 'Number of sequences' line)")
  heads <- grep("^Motif #[0-9]+$", lines)
  motifs <- data.frame(number = integer(0), width = integer(0), sites = integer(0))
  for (h in heads) {
    if (h + 5 > length(lines)) fail(path, ": count matrix of ", lines[h], " cut short")
    row <- lines[h + 2]
    vals <- strsplit(sub("\\]$", "", sub("^A\t\\[ ", "", row)), "\t", fixed = TRUE)[[1]]
    vals <- vals[vals != ""]
    nsites <- suppressWarnings(as.integer(round(as.numeric(sub("^total sequences ", "", lines[h + 1])))))
    if (is.na(nsites)) fail(path, ": line ", h + 1, ": expected 'total sequences'")
    motifs <- rbind(motifs, data.frame(number = as.integer(sub("^Motif #", "", lines[h])),
                                       width = length(vals), sites = nsites))
  }
  announced <- as.integer(sub("^Number of motifs: ", "", lines[3]))
  if (is.na(announced) || announced != nrow(motifs))
    fail(path, ": ", announced, " motifs announced but ", nrow(motifs), " count matrices found")
  progs <- regmatches(lines, regexec("^Program ([0-9]+): total ([0-9.]+)$", lines))
  progs <- progs[lengths(progs) == 3]
  programs <- data.frame(number = as.integer(vapply(progs, `[`, "", 2)),
                         size = as.numeric(vapply(progs, `[`, "", 3)))
  run <- regmatches(lines, regexec("^Full posterior for run (-?[0-9]+) is", lines))
  run <- run[lengths(run) == 2]
  list(motifs = motifs, programs = programs,
       run = if (length(run)) as.integer(run[[1]][2]) else NA_integer_)
}

# info.txt: per sequence its program and, per motif, the forward start and the
# strand of its site. Headers may hold tabs, so fields count from the end.
read_info <- function(path, motifs) {
  lines <- read_text(path)
  nm <- nrow(motifs)
  program <- integer(length(lines))
  start <- matrix(NA_integer_, length(lines), nm)
  strand <- matrix(NA_character_, length(lines), nm)
  for (i in seq_along(lines)) {
    f <- strsplit(lines[i], "\t", fixed = TRUE, useBytes = TRUE)[[1]]
    if (!grepl("\t$", lines[i], useBytes = TRUE) || length(f) < nm + 3)
      fail(path, ": line ", i, ": expected ", nm + 3, " tab-separated fields")
    n <- length(f)
    program[i] <- suppressWarnings(as.integer(f[n - nm]))
    if (is.na(program[i])) fail(path, ": line ", i, ": the program is not a number")
    if (nm > 0) {
      s <- f[(n - nm + 1):n]
      for (k in seq_len(nm)) {
        if (s[k] == "NA") next
        strand[i, k] <- if (startsWith(s[k], "-")) "-" else "+"
        start[i, k] <- suppressWarnings(as.integer(sub("^-", "", s[k])))
        if (is.na(start[i, k])) fail(path, ": line ", i, ": site position '", s[k], "' is not a number")
      }
    }
  }
  list(program = program, start = start, strand = strand)
}

# Every character of a record but the line feed is one position, as the
# program counts them; NULL when the file cannot be read or does not fit.
fasta_lengths <- function(path, nseq) {
  if (!file.exists(path) || dir.exists(path)) return(NULL)
  lines <- tryCatch(read_text(path), error = function(e) NULL)
  if (is.null(lines)) return(NULL)
  head <- grepl("^>", lines, useBytes = TRUE)
  if (sum(head) != nseq || !head[1]) return(NULL)
  rec <- cumsum(head)
  len <- nchar(lines, type = "bytes")
  len[head] <- 0L
  as.integer(tapply(len, rec, sum))
}

sequence_lengths <- function(rundir, nseq) {
  out <- dirname(sub("/+$", "", rundir))
  settings <- file.path(out, "settings.txt")
  if (file.exists(settings)) {
    s <- tryCatch(read_text(settings), error = function(e) character(0))
    name <- sub("^Name of input file: ", "", grep("^Name of input file: ", s, value = TRUE, useBytes = TRUE),
                useBytes = TRUE)
    if (length(name) == 1) {
      len <- fasta_lengths(name, nseq)
      if (!is.null(len)) return(len)
    }
  }
  tsv <- file.path(rundir, "summary.tsv")
  if (file.exists(tsv)) {
    t <- tryCatch(read.delim(tsv, quote = "", comment.char = "", colClasses = "character"),
                  error = function(e) NULL)
    if (!is.null(t) && nrow(t) == nseq && "length" %in% names(t)) {
      len <- suppressWarnings(as.integer(t$length))
      if (!anyNA(len)) return(len)
    }
  }
  NULL
}

# posteriors.txt: "step posterior" lines. A phase starts where the step count
# falls back ("-1" starts the sampling phase, later phases count from 0; the
# hill-climbing sweeps all print 0).
read_trace <- function(path) {
  lines <- read_text(path)
  lines <- lines[lines != ""]
  parts <- strsplit(lines, " ", fixed = TRUE)
  ok <- lengths(parts) == 2
  if (!all(ok)) fail(path, ": line ", which(!ok)[1], ": expected a step and a posterior")
  step <- suppressWarnings(as.integer(vapply(parts, `[`, "", 1)))
  value <- suppressWarnings(as.numeric(vapply(parts, `[`, "", 2)))
  if (anyNA(step) || anyNA(value)) fail(path, ": a step or posterior is not a number")
  n <- length(step)
  phase <- integer(n)
  p <- 0L
  for (i in seq_len(n)) {
    prev <- if (i > 1) step[i - 1] else NA
    nxt <- if (i < n) step[i + 1] else NA
    starts <- i == 1 || step[i] == -1 ||
      (!is.na(prev) && prev != -1 && step[i] < prev) ||
      (step[i] == 0 && !is.na(prev) && prev == 0 && !is.na(nxt) && nxt == 1)
    if (starts) p <- p + 1L
    phase[i] <- p
  }
  data.frame(step = step, value = value, phase = phase)
}

png_type <- function() {
  if (capabilities("cairo")) return("cairo")
  if (capabilities("png")) return(NULL)
  fail("this R cannot write PNG files (it was built without cairo or PNG support)")
}

# Draws one figure twice, as PNG and as PDF.
both_formats <- function(dir, name, width, height, draw) {
  type <- png_type()
  png_file <- file.path(dir, paste0(name, ".png"))
  if (is.null(type)) png(png_file, width = width, height = height, units = "in", res = 120)
  else png(png_file, width = width, height = height, units = "in", res = 120, type = type)
  tryCatch(draw(), finally = dev.off())
  pdf(file.path(dir, paste0(name, ".pdf")), width = width, height = height)
  tryCatch(draw(), finally = dev.off())
}

phase_colours <- c("#255C99", "#D62839", "#109648", "#F7B32B", "#7B3294", "#555555", "#1B9E77", "#E7298A")

plot_trace <- function(trace, run) {
  n <- max(trace$phase)
  cols <- rep(phase_colours, length.out = n)
  x <- seq_len(nrow(trace))
  par(mar = c(4.2, 4.8, 3, 1))
  plot(x, trace$value, type = "n", xlab = "step of the trace", ylab = "full log posterior",
       main = sprintf("Posterior trace%s", if (is.na(run)) "" else sprintf(", run %d", run)), las = 1)
  for (p in seq_len(n)) {
    sel <- trace$phase == p
    lines(x[sel], trace$value[sel], col = cols[p], lwd = 1.4)
    if (sum(sel) == 1) points(x[sel], trace$value[sel], col = cols[p], pch = 16, cex = 0.6)
    if (p > 1) abline(v = min(x[sel]) - 0.5, col = "grey70", lty = 3)
  }
  labels <- c("sampling", if (n > 1) sprintf("refinement %d", seq_len(n - 1)))
  legend("bottomright", legend = labels, col = cols, lwd = 2, bty = "n", cex = 0.8)
}

plot_heatmap <- function(frac, counts, sizes, progs, motifs) {
  np <- length(progs)
  nm <- length(motifs)
  pal <- colorRampPalette(c("#FFFFFF", "#08306B"))(101)
  par(mar = c(4, 9, 3, 5.5))
  if (nm == 0) {
    plot.new()
    title(main = "Motif presence per program")
    text(0.5, 0.5, "no motifs in this run")
    return(invisible())
  }
  z <- t(frac[np:1, , drop = FALSE])
  image(seq_len(nm), seq_len(np), z, col = pal, zlim = c(0, 1), axes = FALSE,
        xlab = "", ylab = "", main = "Motif presence per program")
  mtext("fraction of the program's sequences that carry the motif", side = 3, line = 0.4, cex = 0.8)
  axis(1, at = seq_len(nm), labels = paste("motif", motifs), tick = FALSE)
  axis(2, at = seq_len(np), labels = rev(sprintf("program %d (%d)", progs, sizes)), las = 1, tick = FALSE)
  for (i in seq_len(np)) for (k in seq_len(nm)) {
    f <- frac[i, k]
    text(k, np - i + 1, sprintf("%.2f\n%d/%d", f, counts[i, k], sizes[i]),
         col = if (f > 0.55) "white" else "#1d2430", cex = 0.8)
  }
  box(col = "grey80")
  # colour key
  usr <- par("usr")
  xk <- usr[2] + (usr[2] - usr[1]) * c(0.04, 0.09)
  yk <- seq(usr[3], usr[4], length.out = 102)
  rect(xk[1], yk[-102], xk[2], yk[-1], col = pal, border = NA, xpd = TRUE)
  text(xk[2], c(usr[3], usr[4]), c("0", "1"), pos = 4, xpd = TRUE, cex = 0.8)
}

plot_positions <- function(number, width, rel, strand, relative) {
  breaks <- if (relative) seq(0, 1, by = 0.05) else pretty(c(0, max(rel, 1)), n = 20)
  fwd <- rel[strand == "+"]
  rev <- rel[strand == "-"]
  hf <- hist(fwd, breaks = breaks, plot = FALSE)
  hr <- hist(rev, breaks = breaks, plot = FALSE)
  ymax <- max(1, hf$counts, hr$counts)
  xlab <- if (relative) "site centre / sequence length" else "site centre (bases from the sequence start)"
  par(mfrow = c(2, 1), mar = c(4.2, 4.5, 2.6, 1), oma = c(0, 0, 1.6, 0))
  for (s in c("+", "-")) {
    h <- if (s == "+") hf else hr
    plot(h, col = if (s == "+") "#109648" else "#D62839", border = "white", ylim = c(0, ymax),
         xlim = range(breaks),
         main = sprintf("%s strand: %d sites", if (s == "+") "forward" else "reverse",
                        if (s == "+") length(fwd) else length(rev)),
         xlab = xlab, ylab = "sites", las = 1, cex.main = 0.95)
  }
  mtext(sprintf("Motif %d (width %d): site positions", number, width), outer = TRUE, font = 2)
}

main <- function(args) {
  if (length(args) >= 1 && args[1] %in% c("-h", "--help")) {
    usage()
    return(invisible())
  }
  if (length(args) != 1) fail("expects one argument, the run directory (see --help)")
  rundir <- args[1]
  if (!dir.exists(rundir)) fail("cannot read directory ", rundir, ": No such file or directory")
  pssm <- read_pssm(file.path(rundir, "pssm.txt"))
  info <- read_info(file.path(rundir, "info.txt"), pssm$motifs)
  png_type()
  plots <- file.path(rundir, "plots")
  if (!dir.exists(plots) && !dir.create(plots, showWarnings = FALSE))
    fail("cannot create directory ", plots)

  trace_file <- file.path(rundir, "posteriors.txt")
  if (file.exists(trace_file)) {
    trace <- read_trace(trace_file)
    if (nrow(trace) > 0)
      both_formats(plots, "posterior_trace", 8, 4.5, function() plot_trace(trace, pssm$run))
  }

  motifs <- pssm$motifs
  progs <- sort(unique(info$program))
  sizes <- vapply(progs, function(j) sum(info$program == j), 0L)
  counts <- matrix(0L, length(progs), nrow(motifs))
  for (i in seq_along(progs)) for (k in seq_len(nrow(motifs)))
    counts[i, k] <- sum(info$program == progs[i] & !is.na(info$start[, k]))
  frac <- counts / sizes
  both_formats(plots, "presence_heatmap", max(5, 2.6 + 1.1 * nrow(motifs)),
               max(3, 1.6 + 0.45 * length(progs)),
               function() plot_heatmap(frac, counts, sizes, progs, motifs$number))

  lens <- sequence_lengths(rundir, length(info$program))
  for (k in seq_len(nrow(motifs))) {
    has <- !is.na(info$start[, k])
    centre <- info$start[has, k] + motifs$width[k] / 2
    rel <- if (is.null(lens)) centre else centre / lens[has]
    name <- sprintf("site_positions_%02d", motifs$number[k])
    both_formats(plots, name, 6, 5.5, function()
      plot_positions(motifs$number[k], motifs$width[k], rel, info$strand[has, k], !is.null(lens)))
  }
}

status <- tryCatch({
  suppressWarnings(main(commandArgs(trailingOnly = TRUE)))
  0L
}, error = function(e) {
  cat(prog, ": ", gsub("\n", " ", conditionMessage(e)), "\n", file = stderr(), sep = "")
  1L
})
quit(save = "no", status = status)
