#pragma once

#include <QIcon>

// The program's own icon for its windows: the one installed with it in the hicolor theme, else
// (in the build tree) the one in the sources, else whatever the icon theme knows as "sonarium".
// Null when none of them is there.
QIcon ProgramIcon();
