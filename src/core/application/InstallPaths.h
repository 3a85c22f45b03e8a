#pragma once

#include <QString>

// The "share" folder of the prefix that a program in programFolder was installed into (the
// program sits in the prefix's "bin"), or empty when programFolder is not part of an installed
// tree, as in the build folder. The prefix is recognised by its "sonarium" data folder.
QString InstalledShareFolder(const QString& programFolder);
// The same for the running program.
QString InstalledShareFolder();
