// Known motif collections in JASPAR and MEME text formats.
#include "search/motif_collection.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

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

void readJaspar(std::istream &in, MotifCollection &db) {
  std::string line, name;
  std::vector<std::vector<double>> rows;
  auto finish = [&]() {
    if (!name.empty() && rows.size() == 4 && !rows[0].empty()) {
      std::size_t w = rows[0].size();
      bool square = std::all_of(rows.begin(), rows.end(),
                                [&](const std::vector<double> &r) { return r.size() == w; });
      if (square) {
        KnownMotif m{name, ColumnMatrix(w)};
        for (std::size_t j = 0; j < w; j++)
          for (int b = 0; b < 4; b++) m.counts[j][b] = rows[b][j];
        db.motifs.push_back(std::move(m));
      }
    }
    rows.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '>') {
      finish();
      name = line.substr(1);
      std::replace(name.begin(), name.end(), '\t', ' ');
      continue;
    }
    std::vector<double> values = rowNumbers(line);
    if (!values.empty() && rows.size() < 4) rows.push_back(values);
  }
  finish();
}

void readMeme(std::istream &in, MotifCollection &db) {
  std::string line, name;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("MOTIF", 0) == 0) {
      name = line.substr(5);
      name.erase(0, name.find_first_not_of(" \t"));
      std::replace(name.begin(), name.end(), '\t', ' ');
      continue;
    }
    if (line.find("letter-probability matrix") == std::string::npos) continue;
    KnownMotif m{name, {}};
    while (std::getline(in, line)) {
      std::vector<double> values = rowNumbers(line);
      if (values.size() != 4) break;
      m.counts.push_back({values[0], values[1], values[2], values[3]});
    }
    if (!m.counts.empty()) db.motifs.push_back(std::move(m));
  }
}

}  // namespace

MotifCollection readMotifCollection(const std::string &path) {
  MotifCollection db;
  db.path = path;
  std::ifstream in(path);
  if (!in) return db;
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::istringstream body(text);
  if (text.find("letter-probability matrix") != std::string::npos)
    readMeme(body, db);
  else
    readJaspar(body, db);
  return db;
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
