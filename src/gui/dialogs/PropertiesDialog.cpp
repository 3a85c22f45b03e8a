/*
 * Builds the Properties dialog for editing one file's tag values, together with TUpDown, arrow
 * buttons that step a number held in a line edit. Open loads the genres (sorted without regard to
 * case), the values and the folder where Assign... starts; the fields then keep the user's edits,
 * and Values copies them over the values that were opened. The picture is kept as raw bytes in
 * FPicture with its MIME type, and ShowPicture decodes them only to display them. Messages and the
 * file chooser go through the IUserPrompt, and OK refuses an empty artist.
 */
#include "dialogs/PropertiesDialog.h"

#include "prompts/UserPrompt.h"

#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Side of the square picture label in pixels; ShowPicture scales images to two pixels less than
// this.
constexpr int kPictureSide = 200;

// Creates a caption label and makes the field its buddy.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// A maxLength above 0, e.g. 4, gives the pattern \d{0,4} and a four-character limit, so a year
// takes up to four digits or may be left empty. A maxLength of 0 gives \d*, which allows any
// number of digits. In both cases signs, spaces and letters are rejected.
QLineEdit* DigitsEdit(int maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  const QString pattern =
      maxLength > 0 ? QStringLiteral("\\d{0,%1}").arg(maxLength) : QStringLiteral("\\d*");
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

// Stacks two 18 by 12 auto-repeating arrow buttons: up adds 1 and down subtracts 1. The buttons
// take no focus, so keyboard focus stays in the edit, and the event filter installed on the edit
// also lets arrow keys and the wheel step the value.
TUpDown::TUpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), FAssociate(associate), FMin(min), FMax(max) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 12);
    // A structured binding cannot be captured by a lambda before C++20, so delta is copied in
    // through an init-capture.
    connect(button, &QToolButton::clicked, this, [this, delta = delta] { Step(delta); });
    layout->addWidget(button);
  }
  associate->installEventFilter(this);
  connect(associate, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Typing changes the position only when the text parses. For example, "1500" clamps the
    // position to 1000 but leaves the text as typed, and an empty field leaves the position
    // unchanged.
    if (ok) FPosition = std::clamp(value, FMin, FMax);
  });
}

void TUpDown::SetPosition(int value) { FPosition = std::clamp(value, FMin, FMax); }

// Steps from the stored position, not from the text, and writes the clamped result back. At the
// maximum of 1000, Up shows 1000 again, and any text that did not parse is replaced.
void TUpDown::Step(int delta) {
  SetPosition(FPosition + delta);
  FAssociate->setText(QString::number(FPosition));
}

// Up and Down keys and wheel turns are consumed so the edit does not handle them too. Each wheel
// event moves exactly one step, and a vertical delta of zero counts as Down.
bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FAssociate && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  if (watched == FAssociate && event->type() == QEvent::Wheel) {
    Step(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

PropertiesDialog::PropertiesDialog(IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), FPrompt(&prompt) {
  setWindowTitle(QStringLiteral("Properties"));
  // A fixed-size dialog with no context-help button.
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  // The widgets must exist before LayOut places them and before the connects below, which need the
  // cover art buttons.
  CreateFields();
  CreateCoverArtBox();
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  LayOut();
  connect(OKButton, &QPushButton::clicked, this, &PropertiesDialog::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(CoverArtAssignButton, &QPushButton::clicked, this,
          &PropertiesDialog::CoverArtAssignButtonClick);
  connect(CoverArtClearButton, &QPushButton::clicked, this,
          &PropertiesDialog::CoverArtClearButtonClick);
}

void PropertiesDialog::CreateFields() {
  ArtistEdit = new QLineEdit(this);
  TitleEdit = new QLineEdit(this);
  // The track number takes any number of digits and starts at "0", while its arrows keep the value
  // between 0 and 1000.
  TrackNumberEdit = DigitsEdit(0, this);
  TrackNumberEdit->setText(QStringLiteral("0"));
  TrackNumberEdit->setFixedWidth(60);
  TrackNumberUpDown = new TUpDown(TrackNumberEdit, 0, 1000, this);
  AlbumTitleEdit = new QLineEdit(this);
  YearEdit = DigitsEdit(4, this);
  YearEdit->setFixedWidth(60);
  GenreComboBox = new QComboBox(this);
  GenreComboBox->setEditable(true);
  // A typed genre stays as the edit text but is never added to the list.
  GenreComboBox->setInsertPolicy(QComboBox::NoInsert);
  GenreComboBox->setMinimumWidth(180);
  CommentsEdit = new QLineEdit(this);
  for (QLineEdit* edit : {ArtistEdit, TitleEdit, AlbumTitleEdit, CommentsEdit})
    edit->setMinimumWidth(360);
}

void PropertiesDialog::CreateCoverArtBox() {
  CoverArtGroupBox = new QGroupBox(QStringLiteral("Cover Art"), this);
  CoverArtImage = new QLabel(CoverArtGroupBox);
  CoverArtImage->setFixedSize(kPictureSide, kPictureSide);
  CoverArtImage->setAlignment(Qt::AlignCenter);
  CoverArtImage->setFrameShape(QFrame::StyledPanel);
  CoverArtAssignButton = new QPushButton(QStringLiteral("Assign..."), CoverArtGroupBox);
  CoverArtClearButton = new QPushButton(QStringLiteral("Clear"), CoverArtGroupBox);
  auto* coverLayout = new QHBoxLayout(CoverArtGroupBox);
  coverLayout->addWidget(CoverArtImage);
  auto* coverButtons = new QVBoxLayout;
  coverButtons->addWidget(CoverArtAssignButton);
  coverButtons->addWidget(CoverArtClearButton);
  coverButtons->addStretch();
  coverLayout->addLayout(coverButtons);
  coverLayout->addStretch();
}

// Lays the fields out on a four-column grid. A full-width field has its caption on one row and the
// field on the next, spanning all four columns. Paired fields put their two captions side by side
// (columns 0-1 and 2-3), with the two fields on the row below.
void PropertiesDialog::LayOut() {
  auto* fields = new QGridLayout;
  int line = 0;
  // Each call uses two rows: Artist takes rows 0 and 1, Title rows 2 and 3, track and album 4 and
  // 5, year and genre 6 and 7, Comments 8 and 9, and the cover art row 10.
  auto fullWidth = [&](const QString& text, QWidget* field) {
    fields->addWidget(Caption(text, field, this), line++, 0, 1, 4);
    fields->addWidget(field, line++, 0, 1, 4);
  };
  fullWidth(QStringLiteral("Artist :"), ArtistEdit);
  fullWidth(QStringLiteral("Title :"), TitleEdit);
  fields->addWidget(Caption(QStringLiteral("Track Number :"), TrackNumberEdit, this), line, 0, 1,
                    2);
  fields->addWidget(Caption(QStringLiteral("Album Title :"), AlbumTitleEdit, this), line++, 2, 1,
                    2);
  auto* track = new QHBoxLayout;
  track->setSpacing(0);
  track->addWidget(TrackNumberEdit);
  track->addWidget(TrackNumberUpDown);
  track->addStretch();
  fields->addLayout(track, line, 0, 1, 2);
  fields->addWidget(AlbumTitleEdit, line++, 2, 1, 2);
  fields->addWidget(Caption(QStringLiteral("Year :"), YearEdit, this), line, 0, 1, 2);
  fields->addWidget(Caption(QStringLiteral("Genre :"), GenreComboBox, this), line++, 2, 1, 2);
  fields->addWidget(YearEdit, line, 0, 1, 2);
  fields->addWidget(GenreComboBox, line++, 2, 1, 2);
  fullWidth(QStringLiteral("Comments :"), CommentsEdit);
  fields->addWidget(CoverArtGroupBox, line++, 0, 1, 4);
  // Only column 2 stretches, so the album and genre fields take up any extra width.
  fields->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  // SetFixedSize holds the dialog at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PropertiesDialog::SetFileName(const QString& fileName) {
  setWindowTitle(QStringLiteral("Properties - ") + fileName);
}

void PropertiesDialog::Open(const QStringList& genres, const TPropertiesValues& values,
                            const QString& pictureStart) {
  // The copy is sorted with a stable sort and a case-insensitive collator, so names that differ
  // only in case keep the order they were given in.
  QStringList sorted = genres;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  GenreComboBox->clear();
  GenreComboBox->addItems(sorted);

  ArtistEdit->setText(values.Artist);
  TitleEdit->setText(values.Title);
  AlbumTitleEdit->setText(values.AlbumTitle);
  YearEdit->setText(values.Year);
  // The genre is set after the items are added, so a value that is not in the list still shows as
  // text.
  GenreComboBox->setEditText(values.Genre);
  CommentsEdit->setText(values.Comments);
  // An empty track number shows as "0". The position is parsed separately with spaces removed, so
  // "" gives 0 and "1 2" gives 12. The text is not rewritten from the clamped position, so "1500"
  // still shows as typed.
  TrackNumberEdit->setText(values.TrackNumber.isEmpty() ? QStringLiteral("0") : values.TrackNumber);
  TrackNumberUpDown->SetPosition(QString(values.TrackNumber).remove(u' ').toInt());

  FPictureMIME = values.PictureMIME;
  FPictureStart = pictureStart;
  // Clear runs before FPicture is assigned, so it only blanks the label and the previous file's
  // bytes; the opened bytes are kept even when they cannot be shown.
  if (values.Picture.isEmpty() || !ShowPicture(values.Picture)) CoverArtClearButtonClick();
  FPicture = values.Picture;
}

TPropertiesValues PropertiesDialog::Values(const TPropertiesValues& opened) const {
  // Starting from the opened values lets any field the dialog does not show pass through
  // unchanged.
  TPropertiesValues values = opened;
  values.Artist = ArtistEdit->text();
  values.Title = TitleEdit->text();
  values.TrackNumber = TrackNumberEdit->text();
  values.AlbumTitle = AlbumTitleEdit->text();
  values.Year = YearEdit->text();
  values.Genre = GenreComboBox->currentText();
  values.Comments = CommentsEdit->text();
  values.Picture = FPicture;
  values.PictureMIME = FPictureMIME;
  return values;
}

void PropertiesDialog::OKButtonClick() {
  // Only a truly empty artist is refused; the dialog stays open, and an artist of spaces alone
  // passes.
  if (ArtistEdit->text().isEmpty()) {
    FPrompt->MessageBox(pkError, QStringLiteral("The artist value must be non-empty."), pbOK);
    return;
  }
  accept();
}

void PropertiesDialog::CoverArtAssignButtonClick() {
  const QString file = FPrompt->AskOpenFile(
      FPictureStart, QStringLiteral("JPEG files (*.jpg);;PNG files (*.png);;All files (*)"));
  // An empty name means the chooser was cancelled, and nothing changes.
  if (file.isEmpty()) return;
  TPropertiesValues picture;
  QString error = LoadPictureFile(file, picture);
  // When the file cannot be decoded, ShowPicture returns before touching the label, so the
  // previous picture and its bytes stay in place.
  if (error.isEmpty() && !ShowPicture(picture.Picture))
    error = QStringLiteral("\"%1\" holds no picture that can be shown.").arg(file);
  if (!error.isEmpty()) {
    FPrompt->MessageBox(pkError, error, pbOK);
    return;
  }
  // Stored as the file's own bytes, with the type its extension names.
  FPicture = picture.Picture;
  FPictureMIME = picture.PictureMIME;
}

// The MIME type is left as it was, so Values then returns empty picture bytes alongside the old
// type.
void PropertiesDialog::CoverArtClearButtonClick() {
  CoverArtImage->clear();
  FPicture.clear();
}

// QImage::fromData works out the format from the bytes. The result is scaled to fit within 198 by
// 198 while keeping its aspect ratio, so a 600 by 300 image becomes 198 by 99.
bool PropertiesDialog::ShowPicture(const QByteArray& bytes) {
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return false;
  CoverArtImage->setPixmap(QPixmap::fromImage(image.scaled(
      kPictureSide - 2, kPictureSide - 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  return true;
}

// Focus is set after the base event on each showing, so a reused dialog always opens on the artist
// field.
void PropertiesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ArtistEdit->setFocus();
}
