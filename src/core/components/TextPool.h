#pragma once

#include <QSet>
#include <QString>

// Equal texts held once. A large library has a few thousand artists, albums, genres and years
// for hundreds of thousands of files; every entry would otherwise keep a copy of its own.
class TTextPool {
 public:
  // Makes text share the pool's copy of an equal text, which it becomes when there is none.
  void Share(QString& text);
  qsizetype Count() const { return FTexts.size(); }
  void Clear() { FTexts.clear(); }

 private:
  QSet<QString> FTexts;
};
