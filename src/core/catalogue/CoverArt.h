#pragma once

#include <QString>

class TID3v2;
class TID3PictureFrame;
class TKelLogFile;

// The album picture lying beside an MP3 file ("Cover.jpg", "Front.jpg", "Folder.jpg", then the
// same three names with ".jpeg" and ".png", each in any letter case), or empty. A read-only
// picture is logged but still returned.
QString GetPictureFileName(const QString& MP3FileName, TKelLogFile* log);

// The last front cover of the open tag, or null.
TID3PictureFrame* FrontCover(const TID3v2& tag);

// Puts the picture file into the open tag as its front cover, replacing frontCover in place
// (or adding a picture frame when it is null). The caller commits. Throws EGeneralError when
// the picture cannot be read.
void EmbedPictureFile(TID3v2& tag, TID3PictureFrame* frontCover, const QString& pictureFileName);
