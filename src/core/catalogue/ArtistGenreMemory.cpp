#include "catalogue/ArtistGenreMemory.h"

#include "catalogue/ApplicationState.h"
#include "components/AtomicFile.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "components/KelLogFile.h"
#include "components/KelRegistryEnhanced.h"
#include "components/KelTextFile.h"
#include "prompts/UserPrompt.h"

#include <QFile>
#include <QFileInfo>

namespace {

QStringList ReadLines(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return SplitLines(DecodeTextFile(file.readAll()));
}

void Log(TKelLogFile* log, const QString& line) {
  if (log) log->SetLogText(line);
}

// UTF-8 with a byte order mark, CR LF after every line; the warning and error boxes of a file
// that is in use or cannot be written.
void SaveMemoryFile(const QString& folder, const QString& name, const QStringList& lines,
                    IUserPrompt& prompt) {
  const QString fileName = folder + name;
  if (QFileInfo::exists(fileName)) {
    QFile probe(fileName);
    if (!probe.open(QIODevice::ReadWrite))
      prompt.MessageBox(pkWarning,
                        QStringLiteral("The \"%1\" file is in use. Please close it first.").arg(name), pbOK);
  }
  QByteArray bytes("\xEF\xBB\xBF");
  for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
  if (!WriteFileAtomically(fileName, bytes).isEmpty())
    prompt.MessageBox(pkError, QStringLiteral("Failed to save \"%1\" file.").arg(name), pbOK);
}

void Merge(TApplicationState& state) {
  QStringList& stored = state.ArtistsAlbumsGenresList;
  for (const QString& line : state.CurrentArtistsAlbumsGenresList.Lines()) {
    const QString prefix = MemoryLineArtist(line) + u'\t' + MemoryLineAlbum(line);
    bool replaced = false;
    for (QString& old : stored) {
      if (old.startsWith(prefix)) {
        old = line;
        replaced = true;
        break;
      }
    }
    if (!replaced) stored << line;
  }
}

// One genre per artist whose lines agree; conflicts and doubtful genres go to the log.
void RebuildArtistGenres(TApplicationState& state, const TKelFlatFile& registeredGenres,
                         TKelLogFile* log) {
  state.ArtistGenreList.Clear();
  const QStringList& lines = state.ArtistsAlbumsGenresList;
  QStringList artistGenres;
  auto judge = [&](const QString& artist, const QString& genre, bool conflict) {
    if (!conflict && !artist.isEmpty() && !genre.isEmpty()) {
      if (registeredGenres.IndexOfKey(genre) < 0)
        Log(log, QStringLiteral("Unregistered Genre \"%1\" // %2").arg(genre, artist));
      artistGenres << artist + u'\t' + genre;
    } else if (!artist.isEmpty() && genre.isEmpty()) {
      Log(log, QStringLiteral("Undefined Genre // ") + artist);
    }
  };
  bool conflict = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString artist = MemoryLineArtist(lines[i]);
    const QString genre = MemoryLineGenre(lines[i]);
    if (i > 0) {
      const QString previousArtist = MemoryLineArtist(lines[i - 1]);
      const QString previousGenre = MemoryLineGenre(lines[i - 1]);
      if (artist == previousArtist) {
        if (genre != previousGenre) {
          Log(log, artist + QStringLiteral(" // ") + previousGenre + QStringLiteral(" <> ") + genre);
          conflict = true;
        }
      } else {
        judge(previousArtist, previousGenre, conflict);
        conflict = false;
      }
    }
  }
  if (!lines.isEmpty()) judge(MemoryLineArtist(lines.last()), MemoryLineGenre(lines.last()), conflict);
  state.ArtistGenreList.SetLines(artistGenres);
}

}  // namespace

QString MemoryLineArtist(const QString& line) {
  const qsizetype tab = line.indexOf(u'\t');
  return tab < 0 ? line : line.left(tab);
}

QString MemoryLineGenre(const QString& line) {
  const qsizetype tab = line.indexOf(u'\t');
  if (tab < 0) return QString();
  const qsizetype bar = line.lastIndexOf(u'|');
  return bar > tab ? line.mid(bar + 1) : QString();
}

QString MemoryLineAlbum(const QString& line) {
  const qsizetype tab = line.indexOf(u'\t');
  const QString rest = tab < 0 ? QString() : line.mid(tab + 1);
  const qsizetype bars = rest.count(u'|');
  if (bars == 0) return rest;
  if (bars == 1) return rest.left(rest.indexOf(u'|'));
  return TextBeforeMarker(rest, u'|' + MemoryLineGenre(line));
}

void LoadArtistGenreMemory(const TKelRegistryEnhanced& store, TApplicationState& state) {
  QString folder = store.GetValueDefault(QStringLiteral("AdvancedLibraryFilesPath"), QString()).toString();
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  state.AdvancedLibraryFilesPath = folder;
  state.AdvancedLibraryEnabled = !folder.isEmpty() && QFileInfo(folder).isDir();
  if (!state.AdvancedLibraryEnabled) return;
  const QString albums = folder + QString::fromUtf16(kArtistsAlbumsGenresFile);
  const QString artists = folder + QString::fromUtf16(kArtistGenreFile);
  if (QFileInfo::exists(albums)) state.ArtistsAlbumsGenresList = ReadLines(albums);
  if (QFileInfo::exists(artists)) state.ArtistGenreList.SetLines(ReadLines(artists));
}

void SaveArtistGenreMemory(TApplicationState& state, const TKelFlatFile& registeredGenres,
                           TKelLogFile* log, IUserPrompt& prompt) {
  if (!state.AdvancedLibraryEnabled) return;
  const TTextCollation& collation = state.CurrentArtistsAlbumsGenresList.Collation();
  if (state.CurrentArtistsAlbumsGenresList.Count() > 0) {
    Merge(state);
    collation.Sort(state.ArtistsAlbumsGenresList);
    SaveMemoryFile(state.AdvancedLibraryFilesPath, QString::fromUtf16(kArtistsAlbumsGenresFile),
                   state.ArtistsAlbumsGenresList, prompt);
  }
  collation.Sort(state.ArtistsAlbumsGenresList);
  RebuildArtistGenres(state, registeredGenres, log);
  SaveMemoryFile(state.AdvancedLibraryFilesPath, QString::fromUtf16(kArtistGenreFile),
                 state.ArtistGenreList.Lines(), prompt);
}
