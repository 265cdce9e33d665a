#!/usr/bin/env Rscript
# Plots of one cisprog run with base R, as PNG and PDF in RUNDIR/plots/: the
# posterior trace, the program-by-motif presence heat map, and where each
# motif's sites lie along the sequences. The run's files are read by runfiles.py.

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
are drawn in bases. Needs base R (Debian: r-base-core), and Python 3 for
runfiles.py beside this script, which reads the run's files (CISPROG_PYTHON
names the interpreter; else python3 or python on PATH).
", sep = "")
}

fail <- function(...) stop(paste0(...), call. = FALSE)

# The directory of this script, where runfiles.py lies too.
script_dir <- function() {
  file <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(file) == 0) return(".")
  dirname(gsub("~+~", " ", sub("^--file=", "", file[1]), fixed = TRUE))
}

python_interpreter <- function() {
  chosen <- Sys.getenv("CISPROG_PYTHON")
  if (nzchar(chosen)) return(chosen)
  for (name in c("python3", "python")) {
    path <- Sys.which(name)
    if (nzchar(path)) return(path)
  }
  fail("needs Python 3 to read the run files, and finds neither python3 nor python on PATH ",
       "(name one in CISPROG_PYTHON)")
}

# The run's files are read by the scripts' one reader, runfiles.py, which
# prints them as tables: "#name", a head line, then the rows. Its errors go
# straight to the error stream, already in this script's name. system2 runs
# one shell command line: every argument is quoted, so that no name (a
# directory called "a b;$(touch x)", say) is read by the shell.
run_tables <- function(rundir) {
  args <- c(file.path(script_dir(), "runfiles.py"), "--prog", prog, "tables", "--", rundir)
  out <- suppressWarnings(system2(python_interpreter(), shQuote(args, type = "sh"),
                                  stdout = TRUE))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) quit(save = "no", status = 1)
  marks <- grep("^#", out)
  ends <- c(marks[-1] - 1L, length(out))
  tables <- list()
  for (i in seq_along(marks)) {
    text <- out[(marks[i] + 1L):ends[i]]
    tables[[sub("^#", "", out[marks[i]])]] <-
      read.delim(text = text, quote = "", comment.char = "", colClasses = c(strand = "character"))
  }
  tables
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
  # Room above the cells for the title and, below it, its subtitle.
  par(mar = c(4, 9, 4.6, 5.5))
  if (nm == 0) {
    plot.new()
    title(main = "Motif presence per program")
    text(0.5, 0.5, "no motifs in this run")
    return(invisible())
  }
  z <- t(frac[np:1, , drop = FALSE])
  image(seq_len(nm), seq_len(np), z, col = pal, zlim = c(0, 1), axes = FALSE, xlab = "", ylab = "")
  title(main = "Motif presence per program", line = 2.6)
  mtext("fraction of the program's sequences that carry the motif", side = 3, line = 0.9, cex = 0.8)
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
  # "--" ends the options, so a run directory may start with "-".
  if (length(args) >= 1 && args[1] == "--") {
    args <- args[-1]
  } else if (length(args) >= 1 && args[1] %in% c("-h", "--help")) {
    usage()
    return(invisible())
  }
  if (length(args) != 1) fail("expects one argument, the run directory (see --help)")
  rundir <- args[1]
  if (!dir.exists(rundir)) fail("cannot read directory ", rundir, ": No such file or directory")
  tables <- run_tables(rundir)
  run <- tables$run$run[1]
  motifs <- tables$motifs
  sequences <- tables$sequences
  sites <- tables$sites
  png_type()
  plots <- file.path(rundir, "plots")
  if (!dir.exists(plots) && !dir.create(plots, showWarnings = FALSE))
    fail("cannot create directory ", plots)

  trace <- tables$trace
  if (nrow(trace) > 0)
    both_formats(plots, "posterior_trace", 8, 4.5, function() plot_trace(trace, run))

  progs <- sort(unique(sequences$program))
  sizes <- vapply(progs, function(j) sum(sequences$program == j), 0L)
  program_of <- sequences$program[match(sites$sequence, sequences$sequence)]
  counts <- matrix(0L, length(progs), nrow(motifs))
  for (i in seq_along(progs)) for (k in seq_len(nrow(motifs)))
    counts[i, k] <- sum(program_of == progs[i] & sites$motif == motifs$number[k])
  frac <- counts / sizes
  both_formats(plots, "presence_heatmap", max(5, 2.6 + 1.1 * nrow(motifs)),
               max(3, 1.6 + 0.45 * length(progs)),
               function() plot_heatmap(frac, counts, sizes, progs, motifs$number))

  relative <- !anyNA(sequences$length)
  for (k in seq_len(nrow(motifs))) {
    own <- sites[sites$motif == motifs$number[k], ]
    centre <- own$start + motifs$width[k] / 2
    rel <- if (relative) centre / sequences$length[match(own$sequence, sequences$sequence)] else centre
    name <- sprintf("site_positions_%02d", motifs$number[k])
    both_formats(plots, name, 6, 5.5, function()
      plot_positions(motifs$number[k], motifs$width[k], rel, own$strand, relative))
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
