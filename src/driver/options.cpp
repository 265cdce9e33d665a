// The command line: options, usage texts, the adjustments made after parsing
// and the settings report.
#include "driver/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/version.h"

namespace {

// Largest background order whose tables (4^(order+1) doubles at the top)
// can still be held.
constexpr int kMaxBackorder = 12;
// Motif and program slots beyond these would not fit a run's models in
// memory (a model holds a motif slot per sequence, program by motif counts
// and several copies per run).
constexpr int kMaxMotifs = 1000;
// -r is checked against this bound when it is parsed, and a larger number is refused with a
// message that names it; the value is not cut down to the bound.
constexpr int kMaxPrograms = 1000;
// Run numbers name directories and are listed in a few places at start-up;
// no analysis needs more runs than this.
constexpr int kMaxRuns = 1000000;
// The pseudocounts the arithmetic carries: below the lower bound a count
// plus its pseudocount minus the count is no longer the pseudocount (the
// draws' weights become exact zeros), above the upper one the counts the
// checker recounts drown in the pseudocount's rounding.
constexpr double kMinPseudocount = 1e-6;
constexpr double kMaxPseudocount = 1e6;

// A value is taken only when it is wholly a number of the option's type:
// an optional sign and digits that fit an int.
bool parseInt(const char *text, int &n) {
  // strtol alone would let two cases through: it skips leading white space, and for an empty text
  // it returns 0 with end on the terminator, which looks like a number wholly read.
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number look out of range.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Text after the digits, as in 12x, leaves end on the x and is refused; so is text without
  // digits, because end then stays at its start. The comparison with INT_MIN and INT_MAX matters
  // where long is wider than int: 3000000000 fits a 64-bit long but not n.
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  // n is written only on success, so a caller's variable keeps its value when the text is refused.
  n = static_cast<int>(value);
  return true;
}

// A real as strtod reads it, wholly, and representable as a double.
bool parseReal(const char *text, double &x) {
  // The same two cases as in parseInt: strtod would skip leading white space and read an empty
  // text as 0.
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  // ERANGE refuses numbers too large for a double, such as 1e999, and those too small, such as
  // 1e-999. The words inf and nan are numbers to strtod and pass here, which is why both callers
  // also ask std::isfinite.
  if (*end != '\0' || errno == ERANGE) return false;
  x = value;
  return true;
}

// argv[0] may be missing when a program is started with an empty argument list; printing a null
// pointer with %s would be undefined.
const char *invocationName(const char *a) { return a != nullptr ? a : "cisprog"; }

// Takes an integer option's value when it is a number in [lo, hi];
// otherwise says so, naming the value as given, and keeps the current one.
// sayBound: a value above hi also names the bound.
void setIntIfAllowed(int &field, const char *text, int lo, int hi, const char *what,
                     bool sayBound = false) {
  // The result of the parse is kept apart from the range check, because the message depends on
  // which of the two failed.
  int n = 0;
  const bool number = parseInt(text, n);
  if (number && n >= lo && n <= hi) {
    // Both bounds are inclusive. With lo 1 and hi 1000, the texts 1 and 1000 are taken, while 0,
    // 1001 and ten are refused.
    field = n;
  } else if (number && sayBound && n > hi) {
    // The default named here is the field's current value, not the built-in one: after -r 5 -r
    // 2000 the message says at most 1000, using default of 5. A value below lo, or text that is no
    // number, gets the shorter message below.
    std::fprintf(stderr, "%s %s not allowed (at most %d), using default of %d\n", what, text, hi,
                 field);
  } else {
    std::fprintf(stderr, "%s %s not allowed, using default of %d\n", what, text, field);
  }
}

// The same for a real option whose value must be finite, above 0 and at
// most `hi`.
void setPositiveIfAllowed(double &field, const char *text, double hi, const char *what) {
  // A refused text leaves the field alone. The upper bound is inclusive and zero is not, so with
  // hi at 1.0, as for -z, 1 is taken and 0 is refused.
  double x = 0;
  if (parseReal(text, x) && std::isfinite(x) && x > 0 && x <= hi)
    field = x;
  else
    std::fprintf(stderr, "%s %s not allowed, using default of %lf\n", what, text, field);
}

// A pseudocount: finite and within the bounds above. A positive number
// outside them also names the bounds.
void setPseudocountIfAllowed(double &field, const char *text, const char *what) {
  double x = 0;
  // Zero, negative values, infinities and NaN count as no number here and get the plain message.
  // Only a positive finite value outside the bounds, such as 1e-9 or 1e7, is told the range.
  const bool number = parseReal(text, x) && std::isfinite(x) && x > 0;
  if (number && x >= kMinPseudocount && x <= kMaxPseudocount)
    field = x;
  else if (number)
    std::fprintf(stderr, "%s %s not allowed (from %g to %g), using default of %lf\n", what, text,
                 kMinPseudocount, kMaxPseudocount, field);
  else
    std::fprintf(stderr, "%s %s not allowed, using default of %lf\n", what, text, field);
}

// A memory size: a whole number of bytes, or of K, M, G or T (powers of
// 1024) with that letter after it.
bool parseMemorySize(const char *text, unsigned long long &bytes) {
  // The text has to begin with a digit because strtoull also accepts leading spaces and a minus
  // sign, and it would turn -1 into the largest unsigned value.
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno == ERANGE) return false;
  // Stays 0 for a plain number of bytes.
  int shift = 0;
  if (*end != '\0') {
    const char *units = "KMGT";
    // The letter may be in either case. Its place in the string gives the power of 1024: K is at 0
    // and shifts by 10, G is at 2 and shifts by 30, so 16G becomes 16 << 30, which is 17179869184
    // bytes.
    const char *unit = std::strchr(units, std::toupper(static_cast<unsigned char>(*end)));
    // Exactly one letter may follow the number, so 16GB is refused because of its B.
    if (unit == nullptr || *unit == '\0' || end[1] != '\0') return false;
    shift = 10 * static_cast<int>(unit - units + 1);
  }
  // The largest value is shifted down rather than the given one up, so that the test itself cannot
  // overflow: with T the number may be at most 2^24 - 1. Zero is refused because parseOpts reads a
  // maxMemory of 0 as no bound given.
  if (value == 0 || value > (~0ULL >> shift)) return false;
  bytes = value << shift;
  return true;
}

// Options beyond the single letters have long names only; their codes lie
// above every character, so the option switch tells them apart.
enum longOption : int {
  // The following codes count up from here. Their order does not matter as long as the first is at
  // least 256, the limit parseOpts uses to tell letters from long options.
  kOptionHelp = 256,
  kOptionVersion,
  kOptionRuns,
  kOptionMerge,
  kOptionResume,
  kOptionNoScripts,
  kOptionPostprocess,
  kOptionExact,
  kOptionSeededStarts,
  kOptionDiscover,
  kOptionEvidence,
  kOptionChains,
  kOptionPosteriorSweeps,
  kOptionScaleMinima,
  kOptionFitBackgroundOrder,
  kOptionPolishMotifs,
  kOptionNoPolishMotifs,
  kOptionTrimEdges,
  kOptionNoTrimEdges,
  kOptionPooledBackground,
  kOptionExpectedPresence,
  kOptionLikeliestPrograms,
  kOptionNoLikeliestPrograms,
  kOptionKeepLowComplexity,
  kOptionFastWeights,
  kOptionNoFastWeights,
  kOptionMaxMemory,
  kOptionScriptTimeout,
};

// The null flag pointers make getopt_long return the code in the last column. parseOpts records
// the names in this table in allCons.given, and applyDiscoverDefaults asks for several of them as
// strings, so a name changed here must be changed there too. The closing entry of zeros ends the
// table for getopt_long and for the loop in refuseOneDashWord.
const struct option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptionHelp},
    {"version", no_argument, nullptr, kOptionVersion},
    {"runs", required_argument, nullptr, kOptionRuns},
    {"merge", no_argument, nullptr, kOptionMerge},
    {"resume", no_argument, nullptr, kOptionResume},
    {"no-scripts", no_argument, nullptr, kOptionNoScripts},
    {"postprocess", required_argument, nullptr, kOptionPostprocess},
    {"exact", no_argument, nullptr, kOptionExact},
    {"seeded-starts", required_argument, nullptr, kOptionSeededStarts},
    {"discover", no_argument, nullptr, kOptionDiscover},
    {"evidence", no_argument, nullptr, kOptionEvidence},
    {"chains", required_argument, nullptr, kOptionChains},
    {"posterior-sweeps", required_argument, nullptr, kOptionPosteriorSweeps},
    {"scale-minima", no_argument, nullptr, kOptionScaleMinima},
    {"fit-background-order", no_argument, nullptr, kOptionFitBackgroundOrder},
    {"polish-motifs", no_argument, nullptr, kOptionPolishMotifs},
    {"no-polish-motifs", no_argument, nullptr, kOptionNoPolishMotifs},
    {"trim-edges", no_argument, nullptr, kOptionTrimEdges},
    {"no-trim-edges", no_argument, nullptr, kOptionNoTrimEdges},
    {"pooled-background", no_argument, nullptr, kOptionPooledBackground},
    {"expected-presence", no_argument, nullptr, kOptionExpectedPresence},
    {"likeliest-programs", no_argument, nullptr, kOptionLikeliestPrograms},
    {"no-likeliest-programs", no_argument, nullptr, kOptionNoLikeliestPrograms},
    {"keep-low-complexity", no_argument, nullptr, kOptionKeepLowComplexity},
    {"fast-weights", no_argument, nullptr, kOptionFastWeights},
    {"no-fast-weights", no_argument, nullptr, kOptionNoFastWeights},
    {"max-memory", required_argument, nullptr, kOptionMaxMemory},
    {"script-timeout", required_argument, nullptr, kOptionScriptTimeout},
    {nullptr, 0, nullptr, 0},
};

// FIRST-LAST, two whole non-negative numbers.
bool readRunRange(const char *text, int &first, int &last) {
  // %n stores how many characters were read and does not count as a conversion, hence the
  // comparison with 2. For 3-7 consumed is 3 and text[3] is the terminator; for 3-7x it is the x,
  // and the range is refused.
  int consumed = 0;
  // first and last may already be overwritten when this returns false, so the caller must not use
  // them then. The digit test refuses a leading space or sign, which %d would accept, and first <=
  // last refuses 7-3 as well as 3--7.
  return std::sscanf(text, "%d-%d%n", &first, &last, &consumed) == 2 &&
         text[consumed] == '\0' && std::isdigit(static_cast<unsigned char>(text[0])) &&
         first >= 0 && first <= last;
}

// The program directory line comes ahead of every usage text and of the
// analysis; --help and --version print their own text alone.
void announceProgramDirectory(const structForAllConstants &allCons) {
  // Goes to the standard output, whereas the short usage text and the complaints about options go
  // to the standard error.
  std::printf("path is %s\n", allCons.basepath.c_str());
}

// The promise not to return rests on printUsage, which ends the process. parseOpts depends on it:
// the code after each call assumes that the command line was acceptable.
[[noreturn]] void usageStop(const char *self, const structForAllConstants &allCons) {
  announceProgramDirectory(allCons);
  printUsage(self);
}

// Whether getopt took the value of the option it just returned from the
// option's own word (-n4) rather than from the next word.
bool valueAttached(char **argv) { return optarg != argv[optind - 1]; }

// A letter that takes a number followed by letters in one word (-nmotifs,
// -resume) is another program's option or a long option with one dash,
// never a value: refused before it can set anything.
[[noreturn]] void refuseOneDashWord(const char *self, const char *word, char letter,
                                    const structForAllConstants &allCons) {
  // The whole word without its dash is looked up, so -resume, which getopt took as -r with the
  // value esume, is recognised as the long option resume. The message then puts one more dash
  // before the word. Only full names match; an abbreviated one gets the other message.
  bool longName = false;
  for (const struct option *o = kLongOptions; o->name != nullptr; o++)
    longName = longName || std::strcmp(o->name, word + 1) == 0;
  if (longName)
    std::fprintf(stderr, "%s: '%s' is not an option (long options take two dashes: -%s)\n",
                 self, word, word);
  else
    std::fprintf(stderr,
                 "%s: '%s' is not an option (long options take two dashes; -%c takes a number)\n",
                 self, word, letter);
  // The process ends here with the usage exit status, so the letter's value never reaches its case
  // in the switch.
  usageStop(self, allCons);
}

}  // namespace

// Works in two stages. The loop stores each option as it is met, and a refused value usually costs
// just a message. The checks after the loop then decide between three uses of the program, in this
// order: --merge, --postprocess and an ordinary analysis. They return when what that use needs was
// given and otherwise end in usageStop. The settings are not final on return, because
// initialChecks still fills in the --discover defaults and adjusts the threads and the starting
// width.
void parseOpts(int argc, char **argv, std::string &f, std::string &o,
               structForAllConstants &allCons, invocationPlan *plan) {
  const char *self = invocationName(argc > 0 ? argv[0] : nullptr);
  // Stands in when the caller passes no plan, so that the switch can write to p without asking
  // each time.
  invocationPlan unused;
  invocationPlan &p = plan != nullptr ? *plan : unused;
  // Copied before the first getopt_long call, because getopt_long reorders argv while it reads; a
  // later copy could show the words in another order than they were typed.
  p.command.assign(argv, argv + argc);
  // Kept as text until the loop is over, since the runs it may name depend on -t, which can come
  // later on the line.
  const char *range = nullptr;
  // Whether -f and -o were met at all: an empty -f argument is still a name
  // (one that cannot be opened).
  bool inputGiven = false;
  bool outputGiven = false;
  int c;
  // getopt_long sets this for long options only, so it is used as an index only when c is 256 or
  // more.
  int longIndex = -1;
  // Every check compares with the value current when the option is met, so
  // the order of the options matters (-w and -W only narrow the range).
  while ((c = getopt_long(argc, argv, "f:o:r:m:i:t:w:W:s:v:RM:a:P:hep:g:b:S:C:c:Y:N:n:x:y:z:",
                          kLongOptions, &longIndex)) != -1) {
    // An option is recorded before its value is checked, so one with a refused value is recorded
    // too. Each name gets a space on both sides, as in " t ", which lets a one-letter name be told
    // from the same letter inside a long name. Long options are recorded by their name in the
    // table, so an abbreviation accepted by getopt_long is recorded in full.
    if (c != '?' && c != ':')
      allCons.given += " " + (c < 256 ? std::string(1, static_cast<char>(c))
                                      : std::string(kLongOptions[longIndex].name)) + " ";
    // Names may be anything; every other letter's value is a number.
    if (c < 256 && c != 'f' && c != 'o' && optarg != nullptr && valueAttached(argv) &&
        std::isalpha(static_cast<unsigned char>(*optarg)))
      refuseOneDashWord(self, argv[optind - 1], static_cast<char>(c), allCons);
    switch (c) {
      case 'f':
        f = optarg;
        inputGiven = true;
        break;
      case 'o':
        // The slash lets file names be appended directly. An argument that already ends in a slash
        // gets a second one, which names the same directory.
        o = std::string(optarg) + "/";
        outputGiven = true;
        break;
      case 'r':
        setIntIfAllowed(allCons.r, optarg, 1, kMaxPrograms, "Number of regulatory programs", true);
        break;
      case 'm':
        setIntIfAllowed(allCons.m, optarg, 1, kMaxMotifs, "Number of motifs", true);
        break;
      case 'i':
        // Zero is allowed here, unlike for -r, -m and -t, where the least value is 1.
        setIntIfAllowed(allCons.iter, optarg, 0, INT_MAX, "Number of iterations");
        break;
      case 't':
        setIntIfAllowed(allCons.trials, optarg, 1, kMaxRuns, "Number of runs", true);
        break;
      case 'w':
        // The lower bound is the current minimum, so -w can raise the minimum but not lower it.
        // With a range of 8 to 20, -w 10 narrows it to 10 to 20, and a later -W 9 is refused
        // because it lies below 10.
        setIntIfAllowed(allCons.minw, optarg, allCons.minw, allCons.maxw, "Minimum width");
        break;
      case 'W':
        // The upper bound is the current maximum, so -W can only lower it. The wider or narrower
        // maximum of --discover plays no part here: it is set in applyDiscoverDefaults, after the
        // whole line has been read, and only when -W was not given.
        setIntIfAllowed(allCons.maxw, optarg, allCons.minw, allCons.maxw, "Maximum width");
        break;
      case 's':
        // Checked against the range as it stands now. A later -w or -W can still leave the
        // starting width outside, and initialChecks then moves it to the middle of the final
        // range.
        setIntIfAllowed(allCons.initw, optarg, allCons.minw, allCons.maxw, "Starting width");
        break;
      case 'v': {
        // Any other value stands for the default, 1, and is said to.
        int n = 0;
        // Unlike the other options, a refused value here does not keep what an earlier option set:
        // -v 2 -v 7 ends at kDefaultVerbose, not at 2.
        if (parseInt(optarg, n) && n >= 0 && n <= 2) {
          allCons.verbose = n;
        } else {
          std::fprintf(stderr, "Verbosity %s not allowed, using default of %d\n", optarg,
                       kDefaultVerbose);
          allCons.verbose = kDefaultVerbose;
        }
        break;
      }
      case 'R':
        allCons.rev = 0;
        break;
      case 'a':
        // Run i starts from seed word seed x i: 0 would start every run alike.
        setIntIfAllowed(allCons.seed, optarg, 1, INT_MAX, "Random seed");
        break;
      case 'e':
        allCons.entropy = 1;
        break;
      case 'p':
        setPseudocountIfAllowed(allCons.pseudo, optarg, "Pseudocount for the PWMs");
        break;
      case 'g':
        setPseudocountIfAllowed(allCons.pseudoGamma, optarg,
                                "Pseudocount for the regulatory programs");
        break;
      case 'Y':
        setPseudocountIfAllowed(allCons.pseudoP, optarg, "Pseudocount for module to have a PWM");
        break;
      case 'N':
        setPseudocountIfAllowed(allCons.pseudoA, optarg,
                                "Pseudocount for module to NOT have a PWM");
        break;
      case 'b':
        // At order 12 the top table has 4^13 = 67108864 doubles, which is 512 MiB at 8 bytes each.
        // The message for a larger order does not name the bound, because sayBound is left off.
        // Giving -b also keeps --discover from switching on the fit of the order.
        setIntIfAllowed(allCons.backorder, optarg, 0, kMaxBackorder,
                        "Order of the background Markov model");
        break;
      case 'S':
        // Giving -S, and -C likewise, also exempts that minimum from the lowering in
        // scaleMinimaToInput.
        setIntIfAllowed(allCons.minsites, optarg, 0, INT_MAX,
                        "Minimum number of sites to create a motif");
        break;
      case 'C':
        setIntIfAllowed(allCons.minseqs, optarg, 0, INT_MAX,
                        "Minimum number of sequences to create a regulatory program");
        break;
      case 'c':
        setIntIfAllowed(allCons.improve, optarg, 0, INT_MAX, "Convergence criterion");
        break;
      case 'z':
        // A probability of exactly 1 is accepted, one of 0 is not.
        setPositiveIfAllowed(allCons.zprob, optarg, 1.0,
                             "Initial probability of a motif in a sequence");
        break;
      case 'n': {
        int n = 0;
        // Text that is no number keeps the current thread count, while a number below 1 is
        // replaced by 1: -n x changes nothing and -n 0 gives one thread. This is why
        // setIntIfAllowed is not used.
        if (!parseInt(optarg, n)) {
          std::fprintf(stderr, "Number of processors %s not allowed, using default of %d\n",
                       optarg, allCons.threads);
          break;
        }
        if (n <= 0) {
          std::fprintf(stderr, "Number of processors should be at least 1, setting it to 1\n");
          n = 1;
        }
        // No upper limit is applied at this point; initialChecks later lowers the count to the
        // number of runs.
        allCons.threads = n;
        break;
      }
      case 'h':
        // -h prints the directory line and then the text on the standard error, whereas --help
        // writes the text alone to the standard output. Both cases have no break and rely on
        // endProcess not returning.
        announceProgramDirectory(allCons);
        printFullUsage(self);
        endProcess(0);
      case kOptionHelp:
        printFullUsageTo(stdout, self);
        endProcess(0);
      case kOptionExact:
        allCons.exact = 1;
        break;
      case kOptionSeededStarts:
        setIntIfAllowed(allCons.seededStarts, optarg, 0, 1000000,
                        "Number of starts of the seeded motif's search", true);
        // A flag of its own, set even when the value was refused. It lets --discover tell a
        // deliberate 0, which turns the search off, from a count nobody gave.
        allCons.seededStartsGiven = true;
        break;
      case kOptionDiscover:
        allCons.discover = 1;
        break;
      case kOptionEvidence:
        allCons.evidence = 1;
        break;
      case kOptionChains:
        setIntIfAllowed(allCons.chains, optarg, 1, 1024, "Number of chains per run", true);
        // Set whether or not the count was accepted, so a refused --chains still switches the
        // evidence on. --posterior-sweeps does the same.
        allCons.evidence = 1;
        break;
      case kOptionPosteriorSweeps:
        setIntIfAllowed(allCons.posteriorSweeps, optarg, 0, INT_MAX,
                        "Number of sweeps whose sites are averaged");
        allCons.evidence = 1;
        break;
      case kOptionScaleMinima:
        allCons.scaleMinima = 1;
        break;
      case kOptionFitBackgroundOrder:
        allCons.fitBackgroundOrder = 1;
        break;
      case kOptionPolishMotifs:
      case kOptionNoPolishMotifs:
        // The two opposite options share one case and the later one on the line wins. Evidence is
        // only ever switched on here: --polish-motifs followed by --no-polish-motifs leaves the
        // polishing off but the evidence on. The pairs for trimming edges and likeliest programs
        // work the same way.
        allCons.polishMotifs = c == kOptionPolishMotifs ? 1 : 0;
        if (allCons.polishMotifs == 1) allCons.evidence = 1;
        break;
      case kOptionTrimEdges:
      case kOptionNoTrimEdges:
        allCons.trimEdges = c == kOptionTrimEdges ? 1 : 0;
        if (allCons.trimEdges == 1) allCons.evidence = 1;
        break;
      case kOptionPooledBackground:
        allCons.pooledBackground = 1;
        break;
      case kOptionExpectedPresence:
        allCons.expectedPresence = 1;
        allCons.evidence = 1;
        break;
      case kOptionLikeliestPrograms:
      case kOptionNoLikeliestPrograms:
        allCons.likeliestPrograms = c == kOptionLikeliestPrograms ? 1 : 0;
        if (allCons.likeliestPrograms == 1) allCons.evidence = 1;
        break;
      case kOptionKeepLowComplexity:
        allCons.keepLowComplexity = 1;
        break;
      case kOptionFastWeights:
      case kOptionNoFastWeights:
        allCons.fastWeights = c == kOptionFastWeights ? 1 : 0;
        // Records that a choice was made, in either direction, since a value of 0 alone does not
        // show whether --no-fast-weights was given.
        allCons.fastWeightsGiven = true;
        break;
      case kOptionVersion:
        // Ends the process as soon as the option is met, so the words after it are not looked at.
        std::printf("cisprog %s\n", kCisprogVersion);
        endProcess(0);
      case kOptionRuns:
        range = optarg;
        // Set before the text is checked; a malformed range is refused after the loop.
        p.rangeGiven = true;
        break;
      case kOptionMerge:
        p.merge = true;
        break;
      case kOptionResume:
        p.resume = true;
        break;
      case kOptionNoScripts:
        p.scripts = false;
        break;
      case kOptionPostprocess:
        p.postprocess = optarg;
        break;
      case kOptionMaxMemory: {
        unsigned long long bytes = 0;
        if (parseMemorySize(optarg, bytes)) {
          // The number and its text are stored together, so that a later refused --max-memory can
          // quote the bound still in force as the user wrote it.
          p.maxMemory = bytes;
          p.maxMemoryText = optarg;
        } else {
          std::fprintf(stderr, "Memory bound %s not allowed (a size such as 800M or 16G), "
                               "using default of %s\n",
                       optarg, p.maxMemory == 0 ? "the machine's memory" : p.maxMemoryText.c_str());
        }
        break;
      }
      case kOptionScriptTimeout:
        // Zero is a valid value and means that a script is never stopped.
        setIntIfAllowed(p.scriptTimeout, optarg, 0, INT_MAX,
                        "Time limit in seconds of a post-processing script");
        break;
      default:
        // -M, -P, -x and -y take an argument but mean nothing; anything else
        // getopt has already complained about in its own words.
        usageStop(self, allCons);
    }
  }
  // Tested first, because the leftover words that are an error for the other uses are the parts
  // here. No input file is required, and a --runs range is not looked at on this path.
  if (p.merge) {
    // After the loop the words that are not options stand together from optind on, in the order
    // given: --merge p1 -o out p2 yields the parts p1 and p2. At least one part and an -o are
    // needed.
    p.parts.assign(argv + optind, argv + argc);
    if (!outputGiven || p.parts.empty()) usageStop(self, allCons);
    announceProgramDirectory(allCons);
    return;
  }
  // getopt has moved every word that is neither an option nor an option's
  // value to the end: none may be left unread.
  if (optind < argc) {
    // Every stray word is named before the process ends, so that all of them can be corrected at
    // once.
    for (int k = optind; k < argc; k++)
      std::fprintf(stderr, "%s: '%s' is neither an option nor an option's value\n", self,
                   argv[k]);
    usageStop(self, allCons);
  }
  // Only the input file is needed besides the run directory; an -o is neither asked for nor
  // checked.
  if (!p.postprocess.empty()) {
    if (!inputGiven) usageStop(self, allCons);
    announceProgramDirectory(allCons);
    return;
  }
  if (!inputGiven || !outputGiven) usageStop(self, allCons);
  announceProgramDirectory(allCons);
  // Checked once -t is known, wherever it stands.
  if (range != nullptr && !readRunRange(range, p.firstRun, p.lastRun)) p.lastRun = -2;
  // Runs are numbered from 0, so with -t 10 the range 0-9 is the widest and 8-12 is refused. The
  // -2 set above marks a text that could not be read: 3-7x has already left 7 in lastRun, which
  // could otherwise pass for a valid last run.
  if (range != nullptr && (p.lastRun < 0 || p.lastRun >= allCons.trials))
    fatalMessage(stderr, "--runs %s is not a range FIRST-LAST of the runs 0 to %d.\n", range,
                 allCons.trials - 1);
}

// Prints the short text on the standard error and does not return to its caller.
void printUsage(const char *a) {
  std::fprintf(stderr, "usage: %s  [options]  \n", invocationName(a));
  std::fprintf(stderr, "       -f inputFastaFile (compulsory)\n");
  std::fprintf(stderr, "       -o outputDir (will create it, compulsory)\n");
  std::fprintf(stderr, "       -h (to print full set of options)\n");
  // usageStop is declared as never returning, so this call has to stay the last step on every path
  // through the function.
  endProcess(kExitUsage);
}

// Leaves the choice of stream to printFullUsageTo, so -h and --help cannot drift apart in their
// wording.
void printFullUsage(const char *a) { printFullUsageTo(stderr, a); }

// The numbers are the built-in defaults, not the current settings.
void printFullUsageTo(std::FILE *e, const char *a) {
  // Only prints and then returns; ending the process is left to the caller. Most defaults are
  // printed from their constants, so the text follows when a constant changes, but a few are
  // written out in words and have to be changed by hand.
  std::fprintf(e, "usage: %s  [options]  \n", invocationName(a));
  std::fprintf(e, "       -f input fasta file (compulsory)\n");
  std::fprintf(e, "       -o output directory (will create it, compulsory)\n\n");
  std::fprintf(e, "Change these if you think you have more than default modules/motifs in your data:\n");
  std::fprintf(e, "       -r maximum number of regulatory programs/modules (default: %d)\n", kDefaultR);
  std::fprintf(e, "       -m maximum number of motifs (default: %d)\n\n", kDefaultM);
  std::fprintf(e, "Change these if you want a quick (& dirty) or slow (& better) solution:\n");
  std::fprintf(e, "       -i maximum number of iterations per run (default: %d)\n", kDefaultIter);
  std::fprintf(e, "       -c iterations without a better posterior before a run stops sampling "
                  "(default: %d)\n", kDefaultImprove);
  std::fprintf(e, "       -t number of distinct runs (default: %d)\n", kDefaultTrials);
  std::fprintf(e, "       -n number of processors (cores) to use (default: %d)\n", kDefaultThreads);
  // The default verbosity is part of the wording here, so it has to be changed together with
  // kDefaultVerbose.
  std::fprintf(e, "       -v 0,1,2 (verbosity: 0 to print little, 1 for progress, which is the "
                  "default, and 2 for that and log likelihoods at each iteration -- can create "
                  "large files)\n\n");
  std::fprintf(e, "Change these if you want to change the initialization/hyperparameters of the model:\n");
  std::fprintf(e, "       -a random seed (default: %d)\n", kDefaultSeed);
  std::fprintf(e, "       -s starting width of each motif (default: %d)\n", kDefaultInitw);
  std::fprintf(e, "       -z initial probability of a motif in a sequence (default: %lf)\n",
               kDefaultZprob);
  std::fprintf(e, "       -p pseudocount for the PWMs (default: %lf)\n", kDefaultPseudo);
  std::fprintf(e, "       -g pseudocount for the modules (default: %lf)\n", kDefaultPseudoGamma);
  std::fprintf(e, "       -Y pseudocount for a modules to have a PWM (default: %lf)\n", kDefaultPseudoP);
  std::fprintf(e, "       -N pseudocount for a modules to NOT have a PWM (default: %lf)\n\n", kDefaultPseudoA);
  std::fprintf(e, "Change these only if you read the paper carefully and you know what you are doing:\n");
  std::fprintf(e, "       -w minimum width of a motif (default: %d)\n", kDefaultMinw);
  std::fprintf(e, "       -W maximum width of a motif (default: %d)\n", kDefaultMaxw);
  std::fprintf(e, "       -S minimum number of sites to create a motif (default: %d)\n", kDefaultMinsites);
  std::fprintf(e, "       -C minimum number of sequences in a regulatory program/module (default: %d)\n", kDefaultMinseqs);
  std::fprintf(e, "       -e (if low information sequence signatures to be removed; default is to keep all)\n");
  std::fprintf(e, "       -R (if motifs should be searched for on a same strand; default: allow reverse complements)\n");
  std::fprintf(e, "       -b order of the Markov model for the background sequences (default: %d)\n", kDefaultBackorder);
  std::fprintf(e, "\nBeyond the learning of each run:\n");
  // These are the same constants that applyDiscoverDefaults assigns, so the printed pipeline
  // defaults match those applied when none of these options is given.
  std::fprintf(e, "       --discover (find motifs with the recommended pipeline: every option below but "
                  "--exact, and its own defaults -t %d -i %d -c %d -m %d -r %d -W %d)\n",
               kDiscoverTrials, kDiscoverIter, kDiscoverImprove, kDiscoverM, kDiscoverR,
               kDiscoverMaxw);
  std::fprintf(e, "       --evidence (learn with the discovery schedule: states, motifs, copies and "
                  "programs kept by their evidence over all positions)\n");
  // kDefaultChains is the count --discover uses, not the one of a plain command, whose 1 is
  // written in the text. The sweeps and the seeded starts below follow the same pattern with a
  // written 0.
  std::fprintf(e, "       --chains n (chains each run starts, halved by their evidence until one "
                  "goes on; implies --evidence; default: 1, or %d with --discover)\n",
               kDefaultChains);
  std::fprintf(e, "       --posterior-sweeps n (sweeps whose sites are averaged before they are "
                  "reported; implies --evidence; default: 0, or %d with --discover)\n",
               kDefaultPosteriorSweeps);
  std::fprintf(e, "       --polish-motifs (polish each motif by expectation-maximisation over all "
                  "positions once it passed its significance test, and give each sequence a site "
                  "where one is more likely than not; implies --evidence; with --discover unless "
                  "--no-polish-motifs is given)\n");
  std::fprintf(e, "       --no-polish-motifs (leave the motifs as the posterior sweeps report them)\n");
  std::fprintf(e, "       --trim-edges (keep a motif's end column only where the marginal "
                  "likelihood of its bases beats the background's, once the sites are final "
                  "at the windows the motif chooses without it; implies --evidence; with "
                  "--discover unless --no-trim-edges is given)\n");
  std::fprintf(e, "       --no-trim-edges (let the evidence alone choose the motifs' widths)\n");
  // The quarter and the floor of 3 repeat the arithmetic of scaleMinimaToInput and must be kept in
  // step with it.
  std::fprintf(e, "       --scale-minima (lower -S and -C to a quarter of the sequences where that "
                  "is smaller, at least 3, and they were not given)\n");
  std::fprintf(e, "       --pooled-background (estimate the background Markov model from all "
                  "sequences together instead of each sequence alone)\n");
  std::fprintf(e, "       --expected-presence (in the evidence, weigh each motif's presence in a "
                  "sequence as what its windows say, not whether a site was reported there, "
                  "and fit the programs as a mixture; implies --evidence)\n");
  std::fprintf(e, "       --likeliest-programs (once the programs are chosen, fit them as a mixture "
                  "with the sequences without sites shared evenly at the start, and put each "
                  "sequence in its likeliest program; implies --evidence; with --discover unless "
                  "--no-likeliest-programs is given)\n");
  std::fprintf(e, "       --no-likeliest-programs (leave the sequences in the programs the choices "
                  "of programs left them in)\n");
  std::fprintf(e, "       --fit-background-order (choose the background's order, 0 to %d, by its "
                  "likelihood in held-out sequences, the seeded motifs' sites left out; with "
                  "--discover unless -b is given)\n",
               kMaxFittedBackorder);
  std::fprintf(e, "       --exact (score models by the exact collapsed posterior instead of the plain score)\n");
  std::fprintf(e, "       --seeded-starts n (starts of the search for the seeded motif offered to every run; "
                  "0 for none; default: 0, or %d with --discover, where it searches for several "
                  "motifs from at most n random windows)\n", kDefaultSeededStarts);
  std::fprintf(e, "       --keep-low-complexity (motifs of low-complexity sequence, repeats and runs, "
                  "may be called significant and, with --discover, are offered to the runs)\n");
  std::fprintf(e, "       --fast-weights (weigh the windows of the site draw in integer log-odds, "
                  "sixteen or eight at a time where the processor can: faster, the draw's "
                  "probabilities within a relative 2e-3 of the exact ones)\n");
  std::fprintf(e, "       --no-fast-weights (weigh them in double precision, the default)\n");
  std::fprintf(e, "\nTo spread the runs over several processes or machines:\n");
  std::fprintf(e, "       --runs FIRST-LAST (make only these runs, numbered from 0: a part, without bestSolution)\n");
  // Describes the --merge branch at the end of parseOpts, where the words left over are read as
  // the parts.
  std::fprintf(e, "       --merge -o outputDir PART... (join the parts of one analysis into outputDir)\n");
  std::fprintf(e, "       --resume (finish an analysis in -o that was cut short, with the same options)\n");
  std::fprintf(e, "       --no-scripts (launch no post-processing script after each run)\n");
  std::fprintf(e, "       --postprocess DIR (only launch the post-processing scripts on run directory DIR, with -f)\n");
  std::fprintf(e, "\nLimits:\n");
  std::fprintf(e, "       --max-memory SIZE (refuse an input that would need more memory than SIZE, "
                  "such as 800M or 16G; default: the machine's memory)\n");
  std::fprintf(e, "       --script-timeout s (stop a post-processing script after s seconds; 0 for "
                  "never; default: %d)\n", kDefaultScriptTimeout);
  std::fprintf(e, "\nAbout the program:\n");
  std::fprintf(e, "       --help (print this text on the standard output)\n");
  std::fprintf(e, "       --version (print the program's version)\n");
}

// Runs from initialChecks once the whole command line has been read, so it makes no difference
// where --discover stood among the options. What the user gave is looked up by the names parseOpts
// recorded, not by comparing values: a -t equal to the plain default still counts as given.
void applyDiscoverDefaults(structForAllConstants &allCons) {
  // Each default only where the option was not given.
  auto unless = [&](const char *option, int &field, int value) {
    // The name must be spelled as parseOpts records it, without dashes. With a different spelling
    // the lookup would miss the option and the user's value would be overwritten.
    if (!optionGiven(allCons, option)) field = value;
  };
  // An explicit --seeded-starts 0 survives, so the pipeline can be run without the seeded search.
  if (!allCons.seededStartsGiven) allCons.seededStarts = kDefaultSeededStarts;
  // The fast weights stay a choice of their own: with them the discovery
  // runs came out less accurate on the planted sets (two motifs in two
  // programs: nPC 0.80 and 0.77 of the scan's against 0.90 and 0.94), and
  // --discover is well inside its CPU bar without them.
  allCons.evidence = 1;
  // This setting and the two below have no option that turns them off, so setting them outright
  // cannot override a choice of the user.
  allCons.scaleMinima = 1;
  allCons.pooledBackground = 1;
  allCons.expectedPresence = 1;
  // A given -b fixes the order, so the fit is not switched on. If --fit-background-order was given
  // as well, the field is already 1 and stays so.
  if (!optionGiven(allCons, "b")) allCons.fitBackgroundOrder = 1;
  // The lookup is for the negative name, since its absence is what turns the step on. If both
  // forms were given, parseOpts has already stored the later one and nothing changes here. The
  // next two lines work alike.
  if (!optionGiven(allCons, "no-polish-motifs")) allCons.polishMotifs = 1;
  if (!optionGiven(allCons, "no-trim-edges")) allCons.trimEdges = 1;
  if (!optionGiven(allCons, "no-likeliest-programs")) allCons.likeliestPrograms = 1;
  unless("chains", allCons.chains, kDefaultChains);
  unless("posterior-sweeps", allCons.posteriorSweeps, kDefaultPosteriorSweeps);
  unless("t", allCons.trials, kDiscoverTrials);
  unless("i", allCons.iter, kDiscoverIter);
  unless("c", allCons.improve, kDiscoverImprove);
  unless("m", allCons.m, kDiscoverM);
  unless("r", allCons.r, kDiscoverR);
  // Never below the least width or a starting width that was given.
  unless("W", allCons.maxw,
         std::max({kDiscoverMaxw, allCons.minw, optionGiven(allCons, "s") ? allCons.initw : 0}));
}

// Needs the number of sequences, and so the input, and has to come after initialChecks, because
// --discover switches scaleMinima on there.
void scaleMinimaToInput(structForAllConstants &allCons, int sequences) {
  if (allCons.scaleMinima != 1) return;
  // Integer division, with 3 as the floor: 50 sequences give 12, and 10 give 2, raised to 3.
  const int quarter = std::max(3, sequences / 4);
  bool scaled = false;
  // The minimum is only ever lowered. With 400 sequences the quarter is 100, and a minimum of 20
  // stays 20. A minimum the user gave is kept even when it exceeds the quarter.
  if (!optionGiven(allCons, "S") && allCons.minsites > quarter) {
    allCons.minsites = quarter;
    scaled = true;
  }
  if (!optionGiven(allCons, "C") && allCons.minseqs > quarter) {
    allCons.minseqs = quarter;
    scaled = true;
  }
  // Silent when nothing changed. When one of the two was lowered, both are printed, including one
  // that was given or was already small enough.
  if (scaled)
    std::printf("For %d sequences: at least %d sites a motif (-S) and %d sequences a program "
                "(-C)\n",
                sequences, allCons.minsites, allCons.minseqs);
}

void initialChecks(structForAllConstants &allCons) {
  // Has to come first: it can change the number of runs and the maximum width, and the checks
  // below compare against both.
  if (allCons.discover == 1) applyDiscoverDefaults(allCons);
  // More threads than runs are not kept: -t 3 -n 8 goes on with 3.
  if (allCons.trials < allCons.threads) allCons.threads = allCons.trials;
  // Happens when -w or -W came after -s and left it outside, or when the default start does not
  // fit the final range. The middle is rounded down, so widths 8 to 15 start at 11, which is
  // always inside the range as long as the minimum does not exceed the maximum.
  if (allCons.initw > allCons.maxw || allCons.initw < allCons.minw)
    allCons.initw = (allCons.maxw + allCons.minw) / 2;
  // The exact score integrates over Dirichlet priors, which need positive
  // pseudocounts.
  if (allCons.exact == 1 && !(allCons.pseudo > 0 && allCons.pseudoGamma > 0 &&
                              allCons.pseudoP > 0 && allCons.pseudoA > 0))
    fatalMessage(stderr, "--exact needs positive pseudocounts (-p, -g, -Y, -N)\n");
}

// Reports the fields as they stand at the call. It therefore has to follow initialChecks if the
// report is to show the --discover defaults, the capped thread count and the corrected starting
// width.
void printSettings(std::FILE *fp, const std::string &filename,
                   const structForAllConstants &allCons) {
  std::fprintf(fp, "Name of input file: %s\n", filename.c_str());
  std::fprintf(fp, "Maximum number of regulatory programs: %d\n", allCons.r);
  std::fprintf(fp, "Maximum number of motifs: %d\n", allCons.m);
  std::fprintf(fp, "Maximum number of iterations per run: %d\n", allCons.iter);
  std::fprintf(fp, "Number of distinct runs: %d\n", allCons.trials);
  std::fprintf(fp, "Starting width of each motif : %d\n", allCons.initw);
  std::fprintf(fp, "Minimum width of a motif: %d\n", allCons.minw);
  std::fprintf(fp, "Maximum width of a motif: %d\n", allCons.maxw);
  std::fprintf(fp, "Initial probability of a motif in a sequence: %lf\n", allCons.zprob);
  // Verbosity 2 includes what 1 does: it gets this line and the progress line below, 1 gets the
  // progress line alone, and 0 gets only the remark that little is printed.
  if (allCons.verbose == 2)
    std::fprintf(fp, "Will print all log posteriors in a file called posteriors in each run "
                     "directory  (caution: may create huge files)\n");
  if (allCons.verbose == 0) std::fprintf(fp, "Will not print much\n");
  if (allCons.verbose > 0)
    std::fprintf(fp, "Will print progress in a file called progress in each run directory \n");
  if (allCons.rev == 1) std::fprintf(fp, "Will look on both strands\n");
  if (allCons.rev == 0) std::fprintf(fp, "Will look only on one strand\n");
  std::fprintf(fp, "Minimum number of sites to create a motif: %d\n", allCons.minsites);
  std::fprintf(fp, "Minimum number of sequences to create a regulatory program: %d\n",
               allCons.minseqs);
  std::fprintf(fp, "Pseudocount for the PWMs: %lf\n", allCons.pseudo);
  std::fprintf(fp, "Pseudocount for the regulatory programs: %lf\n", allCons.pseudoGamma);
  std::fprintf(fp, "Pseudocount for module to have a PWM: %lf\n", allCons.pseudoP);
  std::fprintf(fp, "Pseudocount for module to NOT have a PWM: %lf\n", allCons.pseudoA);
  // The value of the field at this moment; whether the order is to be chosen by a fit is said in a
  // separate line further down.
  std::fprintf(fp, "Order of the background Markov model: %d\n", allCons.backorder);
  std::fprintf(fp, "Likelihood must not improve for %d iterations (convergence criterion)\n",
               allCons.improve);
  std::fprintf(fp, "Will use %d cores\n", allCons.threads);
  std::fprintf(fp, "Will use %d as the primary seed for the random number generator\n",
               allCons.seed);
  // Written in both cases, unlike the optional lines that follow.
  if (allCons.entropy == 1)
    std::fprintf(fp, "Will remove motifs with low information content\n");
  else
    std::fprintf(fp, "Will NOT remove motifs with low information content\n");
  // Each written only when in force, so that settings.txt of a bare command
  // holds the lines above alone.
  if (allCons.discover == 1) std::fprintf(fp, "Will discover motifs with the recommended pipeline\n");
  if (allCons.exact == 1) std::fprintf(fp, "Will score models by the exact collapsed posterior\n");
  // The same number means different things: with --discover it is the most random windows that the
  // search starts from, without it the number of starts. A count of 0 writes neither line.
  if (allCons.seededStarts > 0 && allCons.discover == 1)
    std::fprintf(fp, "Will search for seeded motifs at several widths and shares of the sequences, "
                     "from at most %d random windows\n", allCons.seededStarts);
  else if (allCons.seededStarts > 0)
    std::fprintf(fp, "Will search for the seeded motif from %d starts\n", allCons.seededStarts);
  if (allCons.fastWeights == 1)
    std::fprintf(fp, "Will weigh the site draw's windows in integer log-odds (fast weights)\n");
  // The lines inside depend on settings that parseOpts and applyDiscoverDefaults turn on only
  // together with evidence, so nesting them here hides none that is in force.
  if (allCons.evidence == 1) {
    std::fprintf(fp, "Will keep states, motifs and programs by their evidence over all positions\n");
    // A single chain leaves nothing to halve, so it is not mentioned.
    if (allCons.chains > 1)
      std::fprintf(fp, "Will start %d chains per run and halve them by their evidence\n",
                   allCons.chains);
    if (allCons.posteriorSweeps > 0)
      std::fprintf(fp, "Will report the sites that %d sweeps hold most often, as many as they "
                       "hold on average\n",
                   allCons.posteriorSweeps);
    if (allCons.polishMotifs == 1)
      std::fprintf(fp, "Will polish each motif by expectation-maximisation over all positions "
                       "and place its sites where they are more likely than not\n");
    if (allCons.trimEdges == 1)
      std::fprintf(fp, "Will keep a motif's end columns only where the marginal likelihood of "
                       "their bases beats the background's, once the sites are final at the "
                       "windows the motif chooses without them\n");
  }
  if (allCons.expectedPresence == 1)
    std::fprintf(fp, "Will weigh each motif's presence in a sequence by its expectation, the "
                     "programs fitted as a mixture\n");
  if (allCons.likeliestPrograms == 1)
    std::fprintf(fp, "Will put each sequence in its likeliest program of the fitted mixture, the "
                     "sequences without sites shared evenly at the start of the fit\n");
  if (allCons.pooledBackground == 1)
    std::fprintf(fp, "Will estimate the background from all sequences together\n");
  // States the rule rather than its result; the minima printed further up are the fields as they
  // were at the time of this call.
  if (allCons.scaleMinima == 1)
    std::fprintf(fp, "Will lower -S and -C to a quarter of the sequences where that is smaller\n");
  if (allCons.fitBackgroundOrder == 1)
    std::fprintf(fp, "Will choose the background's order by its likelihood in held-out sequences, "
                     "the seeded motifs' sites left out\n");
  if (allCons.keepLowComplexity == 1)
    std::fprintf(fp, "Will keep motifs of low complexity among the significant ones\n");
}

// Takes the part of the path before its last slash, so /usr/bin/cisprog gives /usr/bin, and
// prefers the script directory found relative to it. The path must contain a slash: without one,
// rfind returns npos and the whole string would be taken as the directory.
std::string programDirectoryOf(const std::string &exe) {
  const std::string dir = exe.substr(0, exe.rfind('/'));
  // realpath resolves links and dot-dot steps, and fails when the path does not exist. That is an
  // ordinary case here, and the executable's own directory is then returned.
  char *installed = realpath((dir + "/" + CISPROG_SCRIPT_DIR_FROM_BIN).c_str(), nullptr);
  if (installed == nullptr) return dir;
  std::string scripts = installed;
  // With a null second argument realpath allocates its result, which the caller must free. The
  // text has been copied into a string just before.
  std::free(installed);
  struct stat st;
  // Something that exists under that name but is no directory is passed over, and the executable's
  // own directory is used.
  return stat(scripts.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? scripts : dir;
}

// Returns an empty string when the link cannot be read or its target does not fit the buffer, so a
// caller has to be ready for a missing directory.
std::string programDirectory() {
  // /proc/self/exe names the executable itself, never a link to it.
  std::string exe(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  // readlink cuts a long target short without reporting it. A result that fills the whole buffer
  // may be incomplete and is therefore treated as a failure, like -1.
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return "";
  // readlink writes no terminator and the string was created at full size, so it is cut to the
  // bytes received; otherwise the path would carry a tail of null characters.
  exe.resize(static_cast<size_t>(n));
  return programDirectoryOf(exe);
}
