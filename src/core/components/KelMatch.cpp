#include "components/KelMatch.h"

#include "components/KelBreakApart.h"
#include "components/KelTextFile.h"

#include <QFile>

#include <array>

namespace {

constexpr int kPlainLineLimit = 8192;
constexpr int kBinaryProbe = 1000;

// Small accented letters that ExtraChars folds, and their capitals.
const QString kExtraSmall = QStringLiteral("âäçêëîïôöûü");
const QString kExtraCapital = QStringLiteral("ÂÄÇÊËÎÏÔÖÛÜ");

// Lower-case forms of the first 256 code points: A to Z and À to Þ (but ×) map to small forms.
const std::array<char16_t, 256>& LowerTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = char16_t(i);
    for (int i = 'A'; i <= 'Z'; ++i) t[i] = char16_t(i + 32);
    for (int i = 0xC0; i <= 0xDE; ++i) {
      if (i != 0xD7) t[i] = char16_t(i + 32);
    }
    return t;
  }();
  return table;
}

bool LooksBinary(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(kBinaryProbe);
  for (const char c : head) {
    if (static_cast<unsigned char>(c) >= 128) return true;
  }
  return false;
}

// One set "[...]" of the set-capable matcher, parsed from the pattern.
struct TCharSet {
  bool Valid = false;
  bool Negated = false;
  int Repeat = 1;
  std::array<bool, 256> Members{};
  qsizetype End = 0;  // pattern index after "]"
};

}  // namespace

QString TKelMatch::Pattern() const { return FPattern.mid(1, FPattern.size() - 2); }

QString TKelMatch::Source() const {
  return SourceIsFile ? FSourceFiles.join(u';') : FSourceText;
}

void TKelMatch::SetSource(const QString& source) {
  FSourceText = source;
  FSourceFiles = TKelBreakApart::Split(source, QStringLiteral(";"));
}

QChar TKelMatch::Fold(QChar c) const {
  if (c >= u'a' && c <= u'z') return QChar(c.unicode() - 32);
  if (ExtraChars) {
    const qsizetype i = kExtraSmall.indexOf(c);
    if (i >= 0) return kExtraCapital[i];
  }
  return c;
}

bool TKelMatch::PlainMatch(const QString& pattern, const QString& text) const {
  // Iterative form of the recursive wildcard match: a "*" remembers where to resume.
  qsizetype p = 0, t = 0, starP = -1, starT = 0;
  auto same = [this](QChar a, QChar b) { return CaseSensitive ? a == b : Fold(a) == Fold(b); };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (starP >= 0) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

namespace {

TCharSet ParseSet(const QString& pattern, qsizetype open, bool caseSensitive) {
  TCharSet set;
  const qsizetype close = pattern.indexOf(u']', open + 1);
  if (close < 0) return set;
  QString body = pattern.mid(open + 1, close - open - 1);
  set.End = close + 1;
  if (body.startsWith(u'!')) {
    set.Negated = true;
    body.remove(0, 1);
  }
  const qsizetype colon = body.indexOf(u':');
  if (colon >= 0) {
    bool ok = false;
    set.Repeat = body.left(colon).toInt(&ok);
    if (!ok || set.Repeat <= 0) return set;
    body.remove(0, colon + 1);
  }
  const auto& lower = LowerTable();
  auto member = [&](char16_t c) {
    if (c > 0xFF) return;
    set.Members[caseSensitive ? c : lower[c]] = true;
  };
  for (const QString& item : body.split(u',')) {
    if (item.size() == 1) {
      member(item[0].unicode());
      continue;
    }
    // A range: first and last character joined by one or more dots.
    if (item.size() < 3 || item.front() == u'.' || item.back() == u'.') return set;
    const QString dots = item.mid(1, item.size() - 2);
    if (dots.count(u'.') != dots.size()) return set;
    const char16_t from = item.front().unicode(), to = item.back().unicode();
    if (to < from) return set;
    for (char32_t c = from; c <= to; ++c) member(char16_t(c));
  }
  set.Valid = true;
  return set;
}

}  // namespace

bool TKelMatch::SetMatch(const QString& pattern, const QString& text) const {
  const auto& lower = LowerTable();
  auto fold = [&](QChar c) -> char16_t {
    return (!CaseSensitive && c.unicode() <= 0xFF) ? lower[c.unicode()] : c.unicode();
  };
  auto inSet = [&](const TCharSet& set, QChar c) {
    const char16_t u = fold(c);
    const bool member = u <= 0xFF && set.Members[u];
    return set.Negated ? !member : member;
  };
  qsizetype p = 0, t = 0, starP = -1, starT = 0;
  while (true) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p == pattern.size() && t == text.size()) return true;
    bool advanced = false;
    if (p < pattern.size() && t < text.size()) {
      if (pattern[p] == u'[') {
        const TCharSet set = ParseSet(pattern, p, CaseSensitive);
        if (!set.Valid) return false;
        if (t + set.Repeat <= text.size()) {
          bool all = true;
          for (int i = 0; i < set.Repeat && all; ++i) all = inSet(set, text[t + i]);
          if (all) {
            t += set.Repeat;
            p = set.End;
            advanced = true;
          }
        }
      } else if (pattern[p] == u'?' || fold(pattern[p]) == fold(text[t])) {
        ++p;
        ++t;
        advanced = true;
      }
    }
    if (advanced) continue;
    if (starP < 0 || starT >= text.size()) return false;
    p = starP;
    t = ++starT;
  }
}

int TKelMatch::CountHits(const QString& literal, const QString& line) const {
  if (literal.isEmpty()) return 0;
  auto upper = [this](const QString& s) {
    if (CaseSensitive) return s;
    QString u = s;
    for (QChar& c : u) {
      if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    }
    return u;
  };
  const QString needle = upper(literal), hay = upper(line);
  int hits = 0;
  for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + 1)) ++hits;
  return hits;
}

bool TKelMatch::MatchLine(const QString& line) {
  if (!HitsCountEnabled) return PlainMatch(FPattern, line.left(kPlainLineLimit));
  FHitsCount += CountHits(Pattern(), line);
  return SetMatch(FPattern, line);
}

bool TKelMatch::MatchLines(const QStringList& lines) {
  bool matched = false;
  for (const QString& line : lines) {
    if (matched && !HitsCountEnabled) break;
    if (matched) {
      FHitsCount += CountHits(Pattern(), line);
      continue;
    }
    matched = MatchLine(line);
  }
  return matched;
}

bool TKelMatch::Match() {
  FHitsCount = 0;
  if (!SourceIsFile) return MatchLines({FSourceText});
  bool matched = false;
  for (const QString& path : FSourceFiles) {
    if (matched && !HitsCountEnabled) break;
    QFile file(path);
    if (!file.exists()) continue;
    if (SkipBinaryFile && LooksBinary(path)) continue;
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QStringList lines = SplitLines(DecodeTextFile(file.readAll()));
    if (matched) {
      for (const QString& line : lines) FHitsCount += CountHits(Pattern(), line);
    } else {
      matched = MatchLines(lines);
    }
  }
  return matched;
}
