#pragma once

#include "editing/Properties.h"

#include <QDialog>
#include <QStringList>

class IUserPrompt;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Arrows beside a number field that step it within a range; the field stays
// free text, so it can be emptied.
class TUpDown : public QWidget {
  Q_OBJECT

 public:
  TUpDown(QLineEdit* associate, int min, int max, QWidget* parent = nullptr);
  int Position() const { return FPosition; }
  void SetPosition(int value);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void Step(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* FAssociate;
  int FMin, FMax, FPosition = 0;
};

// The Properties dialog: one file's tag values edited by hand. Made once and
// used again; its fields keep what they held, except what opening sets.
class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PropertiesDialog(IUserPrompt& prompt, QWidget* parent = nullptr);

  // Sets the fields for a file: the genre list (shown sorted), the values, and
  // where Assign... starts (the folder picture, or the file's folder).
  void Open(const QStringList& genres, const TPropertiesValues& values,
            const QString& pictureStart);
  // The title names the file the dialog shows.
  void SetFileName(const QString& fileName);
  // The fields as typed and the picture as it stands.
  TPropertiesValues Values(const TPropertiesValues& opened) const;
  void SetPrompt(IUserPrompt& prompt) { FPrompt = &prompt; }

  void OKButtonClick();
  void CoverArtAssignButtonClick();
  void CoverArtClearButtonClick();
  // Whether the picture box shows a picture.
  bool HasPicture() const { return !FPicture.isEmpty(); }

  QLineEdit* ArtistEdit = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QLineEdit* TrackNumberEdit = nullptr;
  TUpDown* TrackNumberUpDown = nullptr;
  QLineEdit* AlbumTitleEdit = nullptr;
  QLineEdit* YearEdit = nullptr;
  QComboBox* GenreComboBox = nullptr;
  QLineEdit* CommentsEdit = nullptr;
  QGroupBox* CoverArtGroupBox = nullptr;
  QLabel* CoverArtImage = nullptr;
  QPushButton* CoverArtAssignButton = nullptr;
  QPushButton* CoverArtClearButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateFields();
  void CreateCoverArtBox();
  // The fields above the cover art, the buttons below it; the dialog keeps its
  // size.
  void LayOut();
  // Shows the picture; false when its bytes are no image the platform can
  // decode.
  bool ShowPicture(const QByteArray& bytes);

  IUserPrompt* FPrompt;
  QByteArray FPicture;
  QString FPictureMIME;
  QString FPictureStart;
};
