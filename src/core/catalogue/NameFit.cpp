#include "catalogue/NameFit.h"

#include "components/KelCommonUnit.h"
#include "fileio/NameLimit.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr int kMostNumbers = 999;

QString FolderOf(const QString& FileName) {
  const qsizetype slash = FileName.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : FileName.left(slash);
}

// The number of a numbered name ("Title (12).mp3" gives 12), or 0.
int NumberOf(const QString& name) {
  static const QString kEnd = QStringLiteral(").mp3");
  if (!name.endsWith(kEnd)) return 0;
  const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
  if (open < 0) return 0;
  bool ok = false;
  const int number = name.mid(open + 2, name.size() - kEnd.size() - open - 2).toInt(&ok);
  return ok && number >= 2 && number <= kMostNumbers ? number : 0;
}

QString Numbered(int number) { return QStringLiteral(" (%1)").arg(number); }

// Whether path names a file other than the one at FileName.
bool TakenByAnother(const QString& path, const QString& FileName) {
  struct stat target {
  }, own{};
  if (::lstat(QFile::encodeName(path).constData(), &target) != 0) return false;
  return ::stat(QFile::encodeName(FileName).constData(), &own) != 0 ||
         own.st_dev != target.st_dev || own.st_ino != target.st_ino;
}

}  // namespace

QString FittedMP3Name(const TNameRules& rules, const TMP3TagData& tags, const QString& FileName) {
  const int mode = rules.GetMP3NameComputingMode(tags, FileName);
  QString name = rules.BuildMP3Name(tags, mode);
  // The entry keeps the name: without the room that joining its parts left at the end.
  name.squeeze();
  // No character takes more than three bytes in UTF-8 per UTF-16 unit: most names need no count.
  if (name.size() * 3 <= 255 || FitsEveryLengthLimit(QFile::encodeName(name).size())) return name;
  const TNameLimit limit = NameLimitOf(FolderOf(FileName));
  const QString fitted = rules.FitMP3Name(tags, mode, limit);
  const QString current = ExtractFileName(FileName);
  const int number = NumberOf(current);
  if (number && rules.FitMP3Name(tags, mode, limit, Numbered(number)) == current) return current;
  return fitted;
}

QString FittedTarget(const TNameRules& rules, const TMP3TagData& tags, const QString& FileName,
                     const QString& computedName) {
  const QString folder = FolderOf(FileName);
  const QString target = folder + u'/' + computedName;
  const int mode = rules.GetMP3NameComputingMode(tags, FileName);
  if (rules.BuildMP3Name(tags, mode) == computedName || !TakenByAnother(target, FileName))
    return target;
  const TNameLimit limit = NameLimitOf(folder);
  for (int number = 2; number <= kMostNumbers; ++number) {
    const QString numbered = folder + u'/' + rules.FitMP3Name(tags, mode, limit, Numbered(number));
    if (!TakenByAnother(numbered, FileName)) return numbered;
  }
  return target;
}
