#pragma once

#include <QString>

// The local target of a Windows shell link (".lnk") file, with "\" turned into "/"; anything
// that cannot be read as a link gives the path unchanged.
QString ReadShellLinkTarget(const QString& linkFileName);
