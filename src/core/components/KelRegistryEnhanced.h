#pragma once

#include "components/GeneralError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

class ERegistryEnhanced : public EGeneralError {
 public:
  using EGeneralError::EGeneralError;
};

// Where a window stood and in what state.
struct TFormPlacement {
  enum TState { wsNormal, wsMaximized, wsMinimized, wsUnchanged };
  int Height = 0, Left = 0, Top = 0, Width = 0;
  TState State = wsNormal;
  bool operator==(const TFormPlacement&) const = default;
};

// "621, 266, 123, 957, wsNormal"; a minimized window leaves the last field empty.
QString EncodeFormInfo(const TFormPlacement& placement);
// Nothing unless the text has exactly five fields of which the first four are numbers; an
// unknown state field gives wsUnchanged.
std::optional<TFormPlacement> DecodeFormInfo(const QString& text);
// "200, 300, 300, 150".
QString EncodeColumnWidths(const QList<int>& widths);
// One entry per field; a field that is not a number gives nothing for that column (-1).
QList<int> DecodeColumnWidths(const QString& text);

struct TCheckItem {
  QString Text;
  bool Checked = false;
  bool operator==(const TCheckItem&) const = default;
};

// The per-user settings store: a tree of keys holding text and 32-bit integer values, names
// compared without regard to case and kept in the case they were created with. It lives in one
// file that every change rewrites in one step; a damaged file is set aside and the store starts
// empty.
class TKelRegistryEnhanced {
 public:
  // $XDG_CONFIG_HOME/Corvane/Sonarium/settings.
  static QString DefaultStoreFile();
  explicit TKelRegistryEnhanced(const QString& storeFile = DefaultStoreFile());
  ~TKelRegistryEnhanced();

  QString Key;
  const QString& StoreFile() const { return FStoreFile; }
  // Why the last save failed; empty after a good one.
  const QString& LastSaveError() const { return FLastSaveError; }

  // Booleans are stored as 0 or 1, integers as 32-bit integers, texts as texts.
  void SetValue(const QString& AValue, const QVariant& AValueData);
  QVariant GetValueDefault(const QString& AValue, const QVariant& AValueDataDefault) const;
  bool KeyExists(const QString& ASubKey) const;
  bool DeleteKey(const QString& AKey);

  void SetFormInfo(const QString& AValue, const TFormPlacement& placement);
  std::optional<TFormPlacement> GetFormInfo(const QString& AValue) const;
  void SetListViewInfo(const QString& AValue, const QList<int>& widths);
  QList<int> GetListViewInfo(const QString& AValue) const;
  void SetCheckListBox(const QString& ASubKey, const QList<TCheckItem>& items);
  // The stored items when the key exists; else the given items, all checked when
  // CheckAllFirstTime.
  QList<TCheckItem> GetCheckListBox(const QString& ASubKey, QList<TCheckItem> items,
                                    bool CheckAllFirstTime) const;
  void SetMenu(const QString& ASubKey, const QStringList& captions);
  // The stored captions, or nothing when the key does not exist.
  std::optional<QStringList> GetMenu(const QString& ASubKey) const;

  struct TNode;

 private:
  QStringList BasePath() const;
  TNode* Find(const QStringList& path) const;
  TNode* Create(const QStringList& path);
  void Load();
  void Save();

  QString FStoreFile;
  std::unique_ptr<TNode> FRoot;
  QString FLastSaveError;
};
