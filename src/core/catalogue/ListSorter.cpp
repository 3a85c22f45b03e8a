#include "catalogue/ListSorter.h"

#include "catalogue/MergeOrder.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <numeric>
#include <string_view>

namespace {

enum : quint8 { kDate = 1, kNumber = 2, kDotted = 4 };

// A sort key brought down to numbers: the kinds its text reads as with their values, and the
// place of the text among the column's texts under the collation (equal texts share one), so
// that comparing two rows never asks the collation again.
struct TRankedKey {
  double Date = 0, Number = 0, Dotted = 0;
  quint32 Rank = 0;
  quint8 Kinds = 0;
};

TRankedKey Ranked(const TSortKey& key) {
  TRankedKey ranked;
  if (key.Date) ranked.Kinds |= kDate, ranked.Date = *key.Date;
  if (key.Number) ranked.Kinds |= kNumber, ranked.Number = *key.Number;
  if (key.Dotted) ranked.Kinds |= kDotted, ranked.Dotted = *key.Dotted;
  return ranked;
}

// Bit for bit, so that a value that is no number (NaN) still equals itself.
bool SameValues(const TRankedKey& a, const TRankedKey& b) {
  return a.Kinds == b.Kinds && std::bit_cast<quint64>(a.Date) == std::bit_cast<quint64>(b.Date) &&
         std::bit_cast<quint64>(a.Number) == std::bit_cast<quint64>(b.Number) &&
         std::bit_cast<quint64>(a.Dotted) == std::bit_cast<quint64>(b.Dotted);
}

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The comparison of CompareSortKeys, with the collation's answer read from the ranks.
int CompareRanked(const TRankedKey& a, const TRankedKey& b) {
  const quint8 both = a.Kinds & b.Kinds;
  if (both & kDate) return Sign(a.Date, b.Date);
  if (both & kNumber) return Sign(a.Number, b.Number);
  if (both & kDotted) return Sign(a.Dotted, b.Dotted);
  return a.Rank < b.Rank ? -1 : (a.Rank > b.Rank ? 1 : 0);
}

// What tells one value of a column from another: its text, and for a column with keys of its own
// the values of the key too. A row whose print differs from the one kept has changed.
quint64 PrintOf(const QString& text) { return qHash(text, 0); }
quint64 PrintOf(const TSortKey& key) {
  const TRankedKey r = Ranked(key);
  return qHashMulti(0, key.Text, r.Kinds, std::bit_cast<quint64>(r.Date),
                    std::bit_cast<quint64>(r.Number), std::bit_cast<quint64>(r.Dotted));
}

// The distinct values of a column while its keys are made.
class TDistinctValues {
 public:
  quint32 OfText(const QString& text) {
    const auto found = FFirst.constFind(text);
    if (found != FFirst.cend()) return *found;
    return Add(text, Ranked(MakeSortKey(text)), PrintOf(text));
  }
  // A column with keys of its own may give one text different values.
  quint32 OfKey(const TSortKey& key) {
    const TRankedKey ranked = Ranked(key);
    const auto found = FFirst.constFind(key.Text);
    quint32 last = kNone;
    for (quint32 at = found == FFirst.cend() ? kNone : *found; at != kNone; at = FNext[at]) {
      if (SameValues(Keys[at], ranked)) return at;
      last = at;
    }
    const quint32 added = Add(key.Text, ranked, PrintOf(key));
    if (last != kNone) FNext[last] = added;
    return added;
  }

  // Once every row has its value: what finding them took is not kept while the texts are ranked.
  void Done() {
    FFirst = {};
    FNext = {};
  }

  std::vector<QString> Texts;
  std::vector<TRankedKey> Keys;
  std::vector<quint64> Prints;

 private:
  static constexpr quint32 kNone = ~quint32(0);
  quint32 Add(const QString& text, const TRankedKey& key, quint64 print) {
    const auto at = quint32(Texts.size());
    // The first value of a text stays where its chain starts.
    if (!FFirst.contains(text)) FFirst.insert(text, at);
    Texts.push_back(text);
    Keys.push_back(key);
    Prints.push_back(print);
    FNext.push_back(kNone);
    return at;
  }
  QHash<QString, quint32> FFirst;
  std::vector<quint32> FNext;  // the next value with the same text
};

// The texts in collation order as their sort keys give it: the collation's own keys, or for the
// C locale's (whose keys keep letter case where its comparison does not) the texts with letter
// case folded, compared unit by unit as that comparison does.
std::vector<quint32> KeyOrder(const std::vector<QString>& texts, const QCollator& collator) {
  std::vector<quint32> order(texts.size());
  std::iota(order.begin(), order.end(), 0u);
  if (collator.locale().language() == QLocale::C) {
    // One block for all the folded texts: a list of a few hundred thousand names would
    // otherwise allocate each of them once more.
    std::vector<char16_t> units;
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(texts.size());
    for (const QString& text : texts) {
      spans.emplace_back(units.size(), size_t(text.size()));
      for (const QChar c : text)
        units.push_back(c.isSurrogate() ? c.unicode() : c.toCaseFolded().unicode());
    }
    const auto folded = [&](quint32 at) {
      return std::u16string_view(units.data() + spans[at].first, spans[at].second);
    };
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return folded(a) < folded(b); });
    return order;
  }
  std::vector<QCollatorSortKey> keys;
  keys.reserve(texts.size());
  for (const QString& text : texts) keys.push_back(collator.sortKey(text));
  std::sort(order.begin(), order.end(),
            [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
  return order;
}

// Gives each text its place in the order; texts the collation calls equal share one. Each pair
// of neighbours is checked against the collation itself: false when the order is not its order.
template <class TOrder>
bool RankInOrder(const TOrder& order, const std::vector<QString>& texts, const QCollator& collator,
                 std::vector<TRankedKey>& keys, bool strict) {
  quint32 rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) {
      const int c = collator.compare(texts[order[i - 1]], texts[order[i]]);
      if (c > 0 && strict) return false;
      if (c != 0) ++rank;
    }
    keys[order[i]].Rank = rank;
  }
  return true;
}

// Sort keys make the order quickly; a collation whose keys disagree with its comparison is
// sorted by the comparison instead.
void RankTexts(const std::vector<QString>& texts, const QCollator& collator,
               std::vector<TRankedKey>& keys) {
  if (RankInOrder(KeyOrder(texts, collator), texts, collator, keys, true)) return;
  const auto order = MergeOrder(qsizetype(texts.size()), [&](qsizetype a, qsizetype b) {
    return collator.compare(texts[a], texts[b]);
  });
  RankInOrder(order, texts, collator, keys, false);
}

}  // namespace

struct TListSorter::TColumnKeys {
  std::vector<TRankedKey> Keys;  // one for each distinct value
  std::vector<quint64> Prints;   // of each distinct value
  std::vector<quint32> RowKeys;  // the value of each row, by position

  void Build(const TListRows& rows, const TListColumn& column, const QCollator& collator) {
    TDistinctValues values;
    RowKeys.resize(size_t(rows.Count()));
    for (qsizetype i = 0; i < rows.Count(); ++i) {
      const TListRow& row = *rows.At(i);
      RowKeys[i] =
          column.SortKey ? values.OfKey(column.SortKey(row)) : values.OfText(column.Text(row));
    }
    values.Done();
    RankTexts(values.Texts, collator, values.Keys);
    Keys = std::move(values.Keys);
    Prints = std::move(values.Prints);
  }

  // Whether every row still has the value it had when the keys were made or last moved.
  bool Unchanged(const TListRows& rows, const TListColumn& column) const {
    if (RowKeys.size() != size_t(rows.Count())) return false;
    for (qsizetype i = 0; i < rows.Count(); ++i) {
      const TListRow& row = *rows.At(i);
      const quint64 print =
          column.SortKey ? PrintOf(column.SortKey(row)) : PrintOf(column.Text(row));
      if (print != Prints[RowKeys[i]]) return false;
    }
    return true;
  }

  // Without two values of one kind (two numbers, say) the ranks alone decide, and counting
  // the rows of each rank sorts them in one pass; ties keep their order either way.
  bool RanksDecide() const {
    int dates = 0, numbers = 0, dotted = 0;
    for (const TRankedKey& key : Keys) {
      dates += (key.Kinds & kDate) != 0;
      numbers += (key.Kinds & kNumber) != 0;
      dotted += (key.Kinds & kDotted) != 0;
    }
    return dates < 2 && numbers < 2 && dotted < 2;
  }

  std::vector<qsizetype> RankOrder(bool ascending) const {
    quint32 ranks = 0;
    for (const TRankedKey& key : Keys) ranks = std::max(ranks, key.Rank + 1);
    const auto slot = [&](quint32 row) {
      const quint32 rank = Keys[RowKeys[row]].Rank;
      return ascending ? rank : ranks - 1 - rank;
    };
    std::vector<qsizetype> start(size_t(ranks) + 1), order(RowKeys.size());
    for (size_t row = 0; row < RowKeys.size(); ++row) ++start[slot(quint32(row)) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (size_t row = 0; row < RowKeys.size(); ++row)
      order[start[slot(quint32(row))]++] = qsizetype(row);
    return order;
  }

  std::vector<qsizetype> Order(bool ascending) const {
    if (RanksDecide()) return RankOrder(ascending);
    std::vector<TRankedKey> rowKeys(RowKeys.size());
    for (size_t row = 0; row < RowKeys.size(); ++row) rowKeys[row] = Keys[RowKeys[row]];
    return MergeOrder(qsizetype(rowKeys.size()), [&](qsizetype a, qsizetype b) {
      const int c = CompareRanked(rowKeys[a], rowKeys[b]);
      return ascending ? c : -c;
    });
  }
};

TListSorter::TListSorter(const QCollator& collator) : FCollator(collator) {}

TListSorter::~TListSorter() = default;

TListSorter::TColumnKeys& TListSorter::KeysOf(const TListRows& rows, int column, bool& kept) {
  if (FColumns.size() <= size_t(column)) FColumns.resize(size_t(column) + 1);
  auto& keys = FColumns[size_t(column)];
  const TListColumn& definition = ListColumns()[column];
  kept = keys && keys->Unchanged(rows, definition);
  if (!keys) keys = std::make_unique<TColumnKeys>();
  if (!kept) keys->Build(rows, definition, FCollator);
  return *keys;
}

void TListSorter::Apply(TListRows& rows, const std::vector<qsizetype>& order) {
  rows.Reorder(order);
  std::vector<quint32> moved(order.size());
  for (auto& keys : FColumns) {
    if (!keys || keys->RowKeys.size() != order.size()) continue;
    for (size_t i = 0; i < order.size(); ++i) moved[i] = keys->RowKeys[size_t(order[i])];
    keys->RowKeys.swap(moved);
  }
}

std::vector<qsizetype> TListSorter::Sort(TListRows& rows, int column, bool ascending) {
  if (column < 0 || column >= int(ListColumns().size())) return {};
  bool kept = false;
  const TColumnKeys& keys = KeysOf(rows, column, kept);
  std::vector<qsizetype> order;
  if (kept && column == FOrderColumn) {
    // The rows are still in this column's order: the other direction is the same rows turned
    // round (ties too, which the order leaves open).
    order.resize(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (ascending != FOrderAscending) std::reverse(order.begin(), order.end());
  } else {
    order = keys.Order(ascending);
  }
  Apply(rows, order);
  FOrderColumn = column;
  FOrderAscending = ascending;
  return order;
}
