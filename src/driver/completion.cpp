// Completion markers and the identity of an analysis.
#include "driver/completion.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "common/outfile.h"
#include "driver/options.h"

namespace {

// FNV-1a: enough to tell analyses apart, not a defence against forgery.
struct fnv1a {
  std::uint64_t h = 14695981039346656037ULL;
  void add(const void *data, std::size_t n) {
    const auto *p = static_cast<const unsigned char *>(data);
    // Each byte is mixed in before the multiplication, so the order of the bytes, and of the add
    // calls, changes the result.
    for (std::size_t i = 0; i < n; i++) {
      h ^= p[i];
      h *= 1099511628211ULL;
    }
  }
  // Taking in the terminating null keeps neighbouring strings apart: "ab", "c" and "a", "bc" give
  // different byte sequences.
  void add(const std::string &s) { add(s.data(), s.size() + 1); }  // with its end
};

}  // namespace

std::string settingsText(const std::string &fastafile, const structForAllConstants &allCons) {
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *fp = open_memstream(&buffer, &size);
  if (fp == nullptr) throw std::bad_alloc();
  printSettings(fp, fastafile, allCons);
  // The buffer and its size are final only after the stream is flushed or closed, so the text is
  // copied after this. The buffer then belongs to the caller and is released with free.
  std::fclose(fp);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::string withoutThreadLine(const std::string &settings) {
  std::istringstream in(settings);
  std::string line, kept;
  // Both the start and the end of the line must match for it to be dropped. Each kept line ends in
  // a newline, even if the last one had none.
  while (std::getline(in, line))
    if (!(line.starts_with("Will use ") && line.ends_with(" cores"))) kept += line + "\n";
  return kept;
}

analysisIdentity identityOf(const FASTA &X, const std::string &fastafile,
                            const structForAllConstants &allCons) {
  analysisIdentity id;
  fnv1a input;
  input.add(&X.num, sizeof X.num);
  for (int s = 0; s < X.num; s++) {
    input.add(X.header[s]);
    input.add(X.seq[s].data(), X.seq[s].size());
  }
  id.input = input.h;
  // settings.txt prints the real values with six decimals only.
  fnv1a settings;
  settings.add(withoutThreadLine(settingsText(fastafile, allCons)));
  char exact[256];
  // %a writes a double in hexadecimal without loss, so two values that differ only past the sixth
  // decimal still give different identities. Changing the order or format here changes the
  // identity of every analysis, and markers already written no longer match.
  std::snprintf(exact, sizeof exact, "%a %a %a %a %a", allCons.pseudo, allCons.pseudoGamma,
                allCons.pseudoP, allCons.pseudoA, allCons.zprob);
  settings.add(exact);
  id.settings = settings.h;
  return id;
}

namespace {

std::string markerText(const completionRecord &record) {
  // %a keeps the posterior exactly: the best run is chosen on the doubles.
  char text[256];
  // The hashes are padded to 16 digits, so a record has exactly one text form, which
  // readCompletion relies on when it compares.
  std::snprintf(text, sizeof text, "run %d\nposterior %a\ninput %016llx\nsettings %016llx\n",
                record.run, record.posterior,
                static_cast<unsigned long long>(record.identity.input),
                static_cast<unsigned long long>(record.identity.settings));
  return text;
}

}  // namespace

void writeCompletion(const std::string &D, const completionRecord &record,
                     void (*publish)(int run, const std::string &from, const std::string &to)) {
  // The temporary file lies in the same directory, so publish can move it by a plain rename. Until
  // then readCompletion, which opens only the final name, finds no new marker.
  const std::string path = D + "/" + kCompletionFile, temporary = path + ".part";
  std::FILE *fp = openForWrite(temporary);
  std::fputs(markerText(record).c_str(), fp);
  // Closing comes before publishing, so that the final name is given only to a fully written file.
  closeChecked(fp, temporary);
  publish(record.run, temporary, path);
}

std::optional<completionRecord> readCompletion(const std::string &D) {
  std::optional<std::string> text = readWholeFile(D + "/" + kCompletionFile);
  if (!text) return std::nullopt;
  completionRecord record;
  unsigned long long input = 0, settings = 0;
  // Blanks in the format match newlines too, so this parse is loose: a marker cut within its last
  // hash still yields four values. Writing the record out again pads that hash to 16 digits, and
  // the comparison below rejects the file.
  if (std::sscanf(text->c_str(), "run %d posterior %la input %llx settings %llx", &record.run,
                  &record.posterior, &input, &settings) != 4)
    return std::nullopt;
  record.identity = {input, settings};
  // Only a whole marker, byte for byte as written, counts.
  if (markerText(record) != *text) return std::nullopt;
  return record;
}

std::optional<std::string> readWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the fail state of `text`, not of `in`, so it gives an empty string rather
  // than nothing.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}
