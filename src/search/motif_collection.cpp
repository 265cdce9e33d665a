// Known motif collections in JASPAR and MEME text formats.
#include "search/motif_collection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/fatal.h"

namespace {

// A file larger than this is no collection (every JASPAR matrix, or a
// MEME database, takes tens of megabytes), and a line longer than this no
// matrix row (a row of a few hundred counts takes a few kilobytes): the
// reader stops there instead of filling the memory (/dev/zero, a genome).
constexpr std::size_t kMaxCollectionBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 16;

// The numbers of one matrix row, brackets and a leading base letter dropped.
std::vector<double> rowNumbers(const std::string &line) {
  std::string text = line;
  for (char &c : text)
    if (c == '[' || c == ']' || c == ':') c = ' ';
  std::istringstream in(text);
  std::vector<double> values;
  std::string word;
  while (in >> word) {
    char *end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') values.push_back(v);
  }
  return values;
}

// What keeps a matrix from being used, or nothing: a count that is not a
// finite number of at least 0, a column without any.
std::string badColumns(const ColumnMatrix &counts) {
  for (std::size_t j = 0; j < counts.size(); j++) {
    double sum = 0;
    for (double c : counts[j]) {
      if (!std::isfinite(c) || c < 0) return "a count that is no number of at least 0";
      sum += c;
    }
    if (sum <= 0) return "column " + std::to_string(j + 1) + " without any count";
  }
  return "";
}

// Keeps the matrix when it is sound; else notes the first problem of the file.
void offer(MotifCollection &db, KnownMotif m, int line, const std::string &why) {
  const std::string problem = why.empty() ? badColumns(m.counts) : why;
  if (problem.empty()) {
    db.motifs.push_back(std::move(m));
  } else if (db.problem.empty()) {
    db.problem = "has a malformed matrix, '" + m.name + "' on line " + std::to_string(line) +
                 ": " + problem;
  }
}

void readJaspar(std::istream &in, MotifCollection &db) {
  std::string line, name;
  int lineNumber = 0, headerLine = 0;
  std::vector<std::vector<double>> rows;
  auto finish = [&]() {
    if (!name.empty()) {
      std::string why;
      if (rows.size() != 4) {
        why = std::to_string(rows.size()) + " rows of numbers, not four";
      } else if (rows[0].empty() || std::any_of(rows.begin(), rows.end(), [&](const auto &r) {
                   return r.size() != rows[0].size();
                 })) {
        why = "its rows hold " + std::to_string(rows[0].size()) + ", " +
              std::to_string(rows[1].size()) + ", " + std::to_string(rows[2].size()) + " and " +
              std::to_string(rows[3].size()) + " numbers";
      }
      KnownMotif m{name, ColumnMatrix(why.empty() ? rows[0].size() : 0)};
      for (std::size_t j = 0; j < m.counts.size(); j++)
        for (int b = 0; b < 4; b++) m.counts[j][b] = rows[b][j];
      offer(db, std::move(m), headerLine, why);
    }
    rows.clear();
  };
  while (std::getline(in, line)) {
    lineNumber++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '>') {
      finish();
      name = line.substr(1);
      std::replace(name.begin(), name.end(), '\t', ' ');
      headerLine = lineNumber;
      continue;
    }
    std::vector<double> values = rowNumbers(line);
    if (!values.empty()) rows.push_back(values);
  }
  finish();
}

void readMeme(std::istream &in, MotifCollection &db) {
  std::string line, name;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    lineNumber++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("MOTIF", 0) == 0) {
      name = line.substr(5);
      name.erase(0, name.find_first_not_of(" \t"));
      std::replace(name.begin(), name.end(), '\t', ' ');
      continue;
    }
    if (line.find("letter-probability matrix") == std::string::npos) continue;
    const int headerLine = lineNumber;
    // The width the header gives, when it gives one.
    long width = -1;
    if (std::size_t at = line.find("w="); at != std::string::npos)
      width = std::strtol(line.c_str() + at + 2, nullptr, 10);
    KnownMotif m{name, {}};
    while (std::getline(in, line)) {
      lineNumber++;
      std::vector<double> values = rowNumbers(line);
      if (values.size() != 4) break;
      m.counts.push_back({values[0], values[1], values[2], values[3]});
    }
    std::string why;
    if (m.counts.empty())
      why = "no row of four numbers";
    else if (width >= 0 && static_cast<std::size_t>(width) != m.counts.size())
      why = std::to_string(m.counts.size()) + " rows where its header says w= " +
            std::to_string(width);
    offer(db, std::move(m), headerLine, why);
  }
}

// The file's text, read in bounds; false with db.problem set when it cannot
// be read, is too large, holds a NUL byte (a binary file) or too long a line.
bool readBounded(const std::string &path, std::string &text, MotifCollection &db) {
  std::FILE *fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    db.problem = std::string("is not readable: ") + std::strerror(errno);
    return false;
  }
  char chunk[1 << 16];
  std::size_t n, line = 0, lineLength = 0;
  while (db.problem.empty() && (n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) {
    for (std::size_t k = 0; k < n && db.problem.empty(); k++) {
      if (chunk[k] == '\n') {
        line++;
        lineLength = 0;
      } else if (chunk[k] == '\0') {
        db.problem = "holds a NUL byte on line " + std::to_string(line + 1) +
                     ", so it is no collection in text form";
      } else if (++lineLength > kMaxLineBytes) {
        db.problem = "has a line longer than " + std::to_string(kMaxLineBytes) +
                     " characters (line " + std::to_string(line + 1) + ")";
      }
    }
    text.append(chunk, n);
    if (text.size() > kMaxCollectionBytes && db.problem.empty())
      db.problem = "is larger than " + std::to_string(kMaxCollectionBytes >> 20) + " MiB";
  }
  if (std::ferror(fp) && db.problem.empty())
    db.problem = std::string("is not readable: ") + std::strerror(errno);
  std::fclose(fp);
  return db.problem.empty();
}

}  // namespace

MotifCollection readMotifCollection(const std::string &path) {
  MotifCollection db;
  db.path = path;
  std::string text;
  if (!readBounded(path, text, db)) return db;
  std::istringstream body(text);
  if (text.find("letter-probability matrix") != std::string::npos)
    readMeme(body, db);
  else
    readJaspar(body, db);
  if (db.motifs.empty() && db.problem.empty())
    db.problem = "holds no matrix in JASPAR or MEME text form";
  return db;
}

void checkUserCollection() {
  const char *user = std::getenv("CISPROG_MOTIF_DB");
  if (user == nullptr || *user == '\0') return;
  const MotifCollection db = readMotifCollection(user);
  if (!db.problem.empty())
    fatalMessage(stderr, "CISPROG_MOTIF_DB: %s %s.\n", user, db.problem.c_str());
}

std::vector<MotifCollection> installedCollections() {
  std::vector<std::string> paths;
  if (const char *user = std::getenv("CISPROG_MOTIF_DB"); user != nullptr && *user != '\0')
    paths.push_back(user);
  // JASPAR vertebrate and insect matrices as r-bioc-pwmenrich installs them;
  // an R library elsewhere (a user's or a conda one) is named by
  // CISPROG_JASPAR_DIR.
  std::string shipped = "/usr/lib/R/site-library/PWMEnrich/extdata";
  if (const char *dir = std::getenv("CISPROG_JASPAR_DIR"); dir != nullptr && *dir != '\0')
    shipped = dir;
  shipped += "/";
  paths.push_back(shipped + "pfm_vertebrates.txt");
  paths.push_back(shipped + "jaspar-insecta.jaspar");
  std::vector<MotifCollection> dbs;
  for (const std::string &p : paths) {
    // The sound matrices of a file, whatever else it holds: start-up has
    // refused a CISPROG_MOTIF_DB with a problem (checkUserCollection).
    MotifCollection db = readMotifCollection(p);
    if (!db.motifs.empty()) dbs.push_back(std::move(db));
  }
  return dbs;
}

MatrixLabel matrixLabel(const KnownMotif &motif) {
  const std::string &line = motif.name;
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {"", ""};
  const std::size_t end = line.find(' ', start);
  MatrixLabel label{line.substr(start, end == std::string::npos ? end : end - start), ""};
  if (end != std::string::npos) {
    const std::size_t rest = line.find_first_not_of(' ', end);
    if (rest != std::string::npos) label.name = line.substr(rest);
  }
  if (label.name.empty()) label.name = label.id;
  return label;
}

const MotifCollection *collectionOf(const std::vector<MotifCollection> &dbs,
                                    const KnownMotif *motif) {
  for (const MotifCollection &db : dbs)
    if (!db.motifs.empty() && motif >= db.motifs.data() && motif < db.motifs.data() + db.motifs.size())
      return &db;
  return nullptr;
}
