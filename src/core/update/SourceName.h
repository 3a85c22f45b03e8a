#pragma once

#include <QString>

// Where an update source lives: a web address, or a file reached through the file system (a
// mounted share is a local path); anything else is refused.
enum TSourceKind { skInvalid, skWeb, skLocalFile };

TSourceKind SourceKind(const QString& source);
// True for an absolute http or https URL with a host, written strictly.
bool IsWebUrl(const QString& source);

// The one host whose addresses with a query name a file: the registry name after "?registry="
// becomes the file name.
inline constexpr const char* kStandardsRegistryHost = "www.iana.org";

// The name a source's file is kept under in the data folder; empty when the source gives none
// or is refused (invalid is then set).
QString FileNameFromSource(const QString& source, bool* invalid = nullptr);

// The name an installer is kept under: the text after the last "/" of its source, empty when
// there is none or it could climb out of a folder.
QString InstallerNameFromSource(const QString& source);

// The message for a source that is neither a web address nor a file path.
QString InvalidSourceText(const QString& source);
