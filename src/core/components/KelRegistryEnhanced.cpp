#include "components/KelRegistryEnhanced.h"

#include "components/AtomicFile.h"
#include "components/KelBreakApart.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

struct TKelRegistryEnhanced::TNode {
  QString Name;
  // Keyed by the lower-case name; the entry keeps the name as created.
  std::map<QString, std::pair<QString, QVariant>> Values;
  std::map<QString, std::unique_ptr<TNode>> Keys;
};

namespace {

const QByteArray kMagic = "Sonarium settings 1";

QStringList PathPieces(const QString& path) {
  return TKelBreakApart::Split(path, QStringLiteral("\\"));
}

QString Quote(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      default: out += c;
    }
  }
  return out + u'"';
}

// Reads a quoted text starting at text[pos] (the opening quote); pos ends after the closing one.
std::optional<QString> Unquote(const QString& text, qsizetype& pos) {
  if (pos >= text.size() || text[pos] != u'"') return std::nullopt;
  QString out;
  for (++pos; pos < text.size(); ++pos) {
    const QChar c = text[pos];
    if (c == u'"') {
      ++pos;
      return out;
    }
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (++pos >= text.size()) return std::nullopt;
    switch (text[pos].unicode()) {
      case u'\\': out += u'\\'; break;
      case u'"': out += u'"'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

void Write(const TKelRegistryEnhanced::TNode& node, const QString& path, QString& out) {
  if (!node.Values.empty() || node.Keys.empty()) {
    if (!path.isEmpty()) out += QStringLiteral("[%1]\n").arg(path);
    for (const auto& [lower, entry] : node.Values) {
      out += Quote(entry.first) + u'=';
      if (entry.second.typeId() == QMetaType::Int)
        out += QStringLiteral("dword:%1").arg(quint32(entry.second.toInt()), 8, 16, QChar(u'0'));
      else
        out += Quote(entry.second.toString());
      out += u'\n';
    }
  }
  for (const auto& [lower, child] : node.Keys)
    Write(*child, path.isEmpty() ? child->Name : path + u'\\' + child->Name, out);
}

}  // namespace

QString TKelRegistryEnhanced::DefaultStoreFile() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Corvane/Sonarium/settings");
}

TKelRegistryEnhanced::TKelRegistryEnhanced(const QString& storeFile)
    : FStoreFile(storeFile), FRoot(std::make_unique<TNode>()) {
  Load();
}

TKelRegistryEnhanced::~TKelRegistryEnhanced() = default;

void TKelRegistryEnhanced::Load() {
  QFile file(FStoreFile);
  if (!file.exists()) return;
  bool good = file.open(QIODevice::ReadOnly);
  const QByteArray bytes = good ? file.readAll() : QByteArray();
  file.close();
  const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  good = good && !lines.isEmpty() && lines[0].toUtf8() == kMagic;
  TNode* current = FRoot.get();
  for (qsizetype i = 1; good && i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.isEmpty()) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      current = Create(PathPieces(line.mid(1, line.size() - 2)));
      continue;
    }
    qsizetype pos = 0;
    const std::optional<QString> name = Unquote(line, pos);
    if (!name || pos >= line.size() || line[pos] != u'=') {
      good = false;
      break;
    }
    ++pos;
    QVariant value;
    if (line.mid(pos).startsWith(u"dword:")) {
      bool ok = false;
      const quint32 number = line.mid(pos + 6).toUInt(&ok, 16);
      good = ok && line.size() - pos - 6 == 8;
      value = qint32(number);
    } else {
      const std::optional<QString> text = Unquote(line, pos);
      good = text && pos == line.size();
      if (text) value = *text;
    }
    if (good) current->Values[name->toLower()] = {*name, value};
  }
  if (good) return;
  // Keep the damaged file for whoever wants to look at it, and start afresh.
  FRoot = std::make_unique<TNode>();
  const QString aside = FStoreFile + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
  QFile::rename(FStoreFile, aside);
}

void TKelRegistryEnhanced::Save() {
  QString text = QString::fromUtf8(kMagic) + u'\n';
  Write(*FRoot, QString(), text);
  QDir().mkpath(QFileInfo(FStoreFile).absolutePath());
  FLastSaveError = WriteFileAtomically(FStoreFile, text.toUtf8());
}

QStringList TKelRegistryEnhanced::BasePath() const { return PathPieces(Key); }

TKelRegistryEnhanced::TNode* TKelRegistryEnhanced::Find(const QStringList& path) const {
  TNode* node = FRoot.get();
  for (const QString& piece : path) {
    const auto it = node->Keys.find(piece.toLower());
    if (it == node->Keys.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

TKelRegistryEnhanced::TNode* TKelRegistryEnhanced::Create(const QStringList& path) {
  TNode* node = FRoot.get();
  for (const QString& piece : path) {
    auto& child = node->Keys[piece.toLower()];
    if (!child) {
      child = std::make_unique<TNode>();
      child->Name = piece;
    }
    node = child.get();
  }
  return node;
}

void TKelRegistryEnhanced::SetValue(const QString& AValue, const QVariant& AValueData) {
  if (PathPieces(Key).isEmpty()) return;
  QStringList pieces = PathPieces(AValue);
  if (pieces.isEmpty()) return;
  const QString name = pieces.takeLast();
  QVariant stored;
  switch (AValueData.typeId()) {
    case QMetaType::Bool:
      stored = qint32(AValueData.toBool() ? 1 : 0);
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      stored = qint32(AValueData.toLongLong());
      break;
    case QMetaType::QString:
      stored = AValueData.toString();
      break;
    default:
      // The program stores no other type.
      return;
  }
  TNode* node = Create(BasePath() + pieces);
  auto& entry = node->Values[name.toLower()];
  if (entry.first.isEmpty()) entry.first = name;
  entry.second = stored;
  Save();
}

QVariant TKelRegistryEnhanced::GetValueDefault(const QString& AValue,
                                               const QVariant& AValueDataDefault) const {
  if (PathPieces(Key).isEmpty()) return AValueDataDefault;
  QStringList pieces = PathPieces(AValue);
  if (pieces.isEmpty()) return AValueDataDefault;
  const QString name = pieces.takeLast();
  const TNode* node = Find(BasePath() + pieces);
  if (!node) return AValueDataDefault;
  const auto it = node->Values.find(name.toLower());
  return it == node->Values.end() ? AValueDataDefault : it->second.second;
}

bool TKelRegistryEnhanced::KeyExists(const QString& ASubKey) const {
  return !PathPieces(Key).isEmpty() && Find(BasePath() + PathPieces(ASubKey)) != nullptr;
}

bool TKelRegistryEnhanced::DeleteKey(const QString& AKey) {
  const QStringList path = BasePath() + PathPieces(AKey);
  if (PathPieces(Key).isEmpty() || path.size() <= BasePath().size()) return false;
  TNode* parent = Find(path.mid(0, path.size() - 1));
  if (!parent || parent->Keys.erase(path.last().toLower()) == 0) return false;
  Save();
  return true;
}

QString EncodeFormInfo(const TFormPlacement& p) {
  const QString state = p.State == TFormPlacement::wsMaximized ? QStringLiteral("wsMaximized")
                        : p.State == TFormPlacement::wsNormal  ? QStringLiteral("wsNormal")
                                                               : QString();
  return QStringLiteral("%1, %2, %3, %4, %5").arg(p.Height).arg(p.Left).arg(p.Top).arg(p.Width).arg(state);
}

std::optional<TFormPlacement> DecodeFormInfo(const QString& text) {
  const QStringList fields = text.split(QStringLiteral(", "));
  if (text.isEmpty() || fields.size() != 5) return std::nullopt;
  TFormPlacement p;
  bool ok[4] = {};
  p.Height = fields[0].toInt(&ok[0]);
  p.Left = fields[1].toInt(&ok[1]);
  p.Top = fields[2].toInt(&ok[2]);
  p.Width = fields[3].toInt(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3])) return std::nullopt;
  p.State = fields[4] == u"wsMaximized" ? TFormPlacement::wsMaximized
            : fields[4] == u"wsNormal"  ? TFormPlacement::wsNormal
                                        : TFormPlacement::wsUnchanged;
  return p;
}

QString EncodeColumnWidths(const QList<int>& widths) {
  QStringList fields;
  for (int width : widths) fields << QString::number(width);
  return fields.join(QStringLiteral(", "));
}

QList<int> DecodeColumnWidths(const QString& text) {
  QList<int> widths;
  if (text.isEmpty()) return widths;
  for (const QString& field : text.split(QStringLiteral(", "))) {
    bool ok = false;
    const int width = field.toInt(&ok);
    widths << (ok ? width : -1);
  }
  return widths;
}

void TKelRegistryEnhanced::SetFormInfo(const QString& AValue, const TFormPlacement& placement) {
  SetValue(AValue, EncodeFormInfo(placement));
}

std::optional<TFormPlacement> TKelRegistryEnhanced::GetFormInfo(const QString& AValue) const {
  return DecodeFormInfo(GetValueDefault(AValue, QString()).toString());
}

void TKelRegistryEnhanced::SetListViewInfo(const QString& AValue, const QList<int>& widths) {
  SetValue(AValue, EncodeColumnWidths(widths));
}

QList<int> TKelRegistryEnhanced::GetListViewInfo(const QString& AValue) const {
  return DecodeColumnWidths(GetValueDefault(AValue, QString()).toString());
}

void TKelRegistryEnhanced::SetCheckListBox(const QString& ASubKey, const QList<TCheckItem>& items) {
  if (PathPieces(Key).isEmpty()) return;
  const QStringList path = BasePath() + PathPieces(ASubKey);
  if (TNode* parent = Find(path.mid(0, path.size() - 1))) parent->Keys.erase(path.last().toLower());
  TNode* node = Create(path);
  for (const TCheckItem& item : items) {
    if (item.Text.isEmpty()) continue;
    auto& entry = node->Values[item.Text.toLower()];
    entry = {item.Text, qint32(item.Checked ? 1 : 0)};
  }
  Save();
}

QList<TCheckItem> TKelRegistryEnhanced::GetCheckListBox(const QString& ASubKey,
                                                        QList<TCheckItem> items,
                                                        bool CheckAllFirstTime) const {
  if (PathPieces(Key).isEmpty()) return items;
  const TNode* node = Find(BasePath() + PathPieces(ASubKey));
  if (!node) {
    if (CheckAllFirstTime) {
      for (TCheckItem& item : items) item.Checked = true;
    }
    return items;
  }
  QList<TCheckItem> stored;
  for (const auto& [lower, entry] : node->Values) stored.append({entry.first, entry.second.toInt() != 0});
  return stored;
}

void TKelRegistryEnhanced::SetMenu(const QString& ASubKey, const QStringList& captions) {
  if (PathPieces(Key).isEmpty()) return;
  const QStringList path = BasePath() + PathPieces(ASubKey);
  if (TNode* parent = Find(path.mid(0, path.size() - 1))) parent->Keys.erase(path.last().toLower());
  TNode* node = Create(path);
  node->Values[QStringLiteral("count")] = {QStringLiteral("Count"), qint32(captions.size())};
  for (qsizetype i = 0; i < captions.size(); ++i) {
    const QString name = QStringLiteral("Item%1").arg(i);
    node->Values[name.toLower()] = {name, captions[i]};
  }
  Save();
}

std::optional<QStringList> TKelRegistryEnhanced::GetMenu(const QString& ASubKey) const {
  if (PathPieces(Key).isEmpty()) return std::nullopt;
  const TNode* node = Find(BasePath() + PathPieces(ASubKey));
  if (!node) return std::nullopt;
  const auto count = node->Values.find(QStringLiteral("count"));
  if (count == node->Values.end() || count->second.second.typeId() != QMetaType::Int) return std::nullopt;
  QStringList captions;
  for (int i = 0; i < count->second.second.toInt() && i < 10000; ++i) {
    const auto item = node->Values.find(QStringLiteral("item%1").arg(i));
    captions << (item == node->Values.end() ? QString() : item->second.second.toString());
  }
  return captions;
}
