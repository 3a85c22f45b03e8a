#pragma once

#include <QString>
#include <QStringList>

// The "share" folder of the prefix that a program in programFolder was installed into (the
// program sits in the prefix's "bin"), or empty when programFolder is not part of an installed
// tree, as in the build folder. The prefix is recognised by its "sonarium" data folder.
QString InstalledShareFolder(const QString& programFolder);
// The same for the running program.
QString InstalledShareFolder();

// Where the release notes may lie for a program file, in the order they are looked for: beside
// the program under its name with ".txt" (the build folder puts them there), then in the data
// folder of the prefix it was installed into.
QStringList ReleaseNotesCandidates(const QString& programFile);
