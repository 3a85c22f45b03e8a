#include "components/KelFlatFile.h"

#include "components/AnsiCodePage.h"
#include "components/AtomicFile.h"
#include "components/GeneralError.h"
#include "components/KelBreakApart.h"
#include "components/KelTextFile.h"

#include <QCollator>
#include <QFile>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

int TKelFlatFile::IndexOfKey(const QString& key) const {
  for (qsizetype i = 0; i < FStringList.size(); ++i) {
    if (FKeyCollator.compare(FStringList[i], key) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool TKelFlatFile::ParseLine(const QString& line, TFlatFileData& entry) const {
  if (line.isEmpty() || line.startsWith(u'#')) return false;
  const QStringList fields = TKelBreakApart::Split(line, Separator, false, true);
  if (fields.isEmpty()) return false;
  entry.Value = fields[0];
  entry.ValueData.clear();
  if (fields.size() > 1) {
    QString data = fields[1];
    if (data.contains(u'#')) {
      const QStringList pieces = TKelBreakApart::Split(data, QStringLiteral("#"));
      if (pieces.isEmpty()) return false;  // data of nothing but "#"
      data = pieces[0];
    }
    entry.ValueData = TKelBreakApart::Split(data, QStringLiteral("\t")).value(0);
  }
  return true;
}

void TKelFlatFile::Initialize() {
  FEntries.clear();
  FStringList.clear();
  FSearchResults.clear();
  FCount = 0;
  QFile file(FileName);
  if (FileName.isEmpty() || !file.exists()) return;
  if (!file.open(QIODevice::ReadOnly))
    throw EGeneralError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw EGeneralError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
  for (const QString& line : SplitLines(DecodeTextFile(bytes))) {
    TFlatFileData entry;
    if (!ParseLine(line, entry)) continue;
    FStringList << entry.Value;
    FEntries.push_back(std::move(entry));
  }
  FCount = static_cast<int>(FEntries.size());
}

void TKelFlatFile::Persist() const {
  if (FileName.isEmpty() || FEntries.empty()) return;
  QString text;
  for (const TFlatFileData& entry : FEntries)
    text += entry.Value + Separator + entry.ValueData + QStringLiteral("\r\n");
  const QString error = WriteFileAtomically(FileName, UnicodeToAnsi(text));
  if (!error.isEmpty())
    throw EGeneralError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, error));
}

bool TKelFlatFile::AddVolatileData(const QString& AValue, const QString& AValueData,
                                   bool AllowOverride) {
  if (AValue.isEmpty()) return false;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Value != AValue) continue;
    if (!AllowOverride) return false;
    FEntries[i] = {AValue, AValueData};
    FStringList[static_cast<qsizetype>(i)] = AValue;
    return true;
  }
  FEntries.push_back({AValue, AValueData});
  FStringList << AValue;
  FCount = std::max(FCount, 0) + 1;
  return true;
}

QString TKelFlatFile::GetValueData(const QString& AValue) const {
  for (const TFlatFileData& entry : FEntries) {
    if (entry.Value == AValue) return entry.ValueData;
  }
  return QString();
}

QString TKelFlatFile::GetValueDataByIndex(int Index) const {
  return Index >= 0 && size_t(Index) < FEntries.size() ? FEntries[Index].ValueData : QString();
}

QString TKelFlatFile::GetValueByIndex(int Index) const {
  return Index >= 0 && size_t(Index) < FEntries.size() ? FEntries[Index].Value : QString();
}

QString TKelFlatFile::GetValue(const QString& AValueData) const {
  for (const TFlatFileData& entry : FEntries) {
    if (entry.ValueData == AValueData) return entry.Value;
  }
  for (const TFlatFileData& entry : FEntries) {
    if (entry.ValueData.contains(AValueData)) return entry.Value;
  }
  return QString();
}

QString TKelFlatFile::GetValueDataWildcard(const QString& AValue) const {
  for (const TFlatFileData& entry : FEntries) {
    const QString& key = entry.Value;
    if (key.size() != AValue.size()) continue;
    bool same = true;
    for (qsizetype i = 0; i < key.size() && same; ++i) same = key[i] == AValue[i] || key[i] == Wildcard;
    if (same) return entry.ValueData;
  }
  return QString();
}

namespace {

struct TCodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

int TKelFlatFile::Search(const QString& expression, bool caseSensitive, bool overKeys) {
  FSearchResults.clear();
  if (expression.isEmpty() || FEntries.empty()) return 0;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const std::unique_ptr<pcre2_code, TCodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.utf16()), expression.size(),
                    caseSensitive ? 0 : PCRE2_CASELESS, &errorCode, &errorOffset, nullptr));
  // An expression that does not compile matches nothing.
  if (!code) return 0;
  const std::unique_ptr<pcre2_match_data, TMatchDataFree> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  for (const TFlatFileData& entry : FEntries) {
    const QString& subject = overKeys ? entry.Value : entry.ValueData;
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                               subject.size(), 0, 0, data.get(), nullptr);
    if (rc >= 0) FSearchResults << (overKeys ? entry.ValueData : entry.Value);
  }
  return static_cast<int>(FSearchResults.size());
}

int TKelFlatFile::SearchValue(const QString& AValue, bool CaseSensitive) {
  return Search(AValue, CaseSensitive, true);
}

int TKelFlatFile::SearchValueData(const QString& AValueData, bool CaseSensitive) {
  return Search(AValueData, CaseSensitive, false);
}
