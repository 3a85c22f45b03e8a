#pragma once

#include "catalogue/NamingOptions.h"

#include <QString>

#include <span>

// The tag values as they go into a name: control characters dropped, the title cleaned and
// formatted as the options ask. Each mode treats the characters a file name cannot hold.
struct TNameParts {
  QString Artist, Album, Track, Title;
};

// One way of naming files. Everything that lists the modes (the Options dialog, the command
// line, its help, and the tests that hold the manual page and the shell completion to them)
// reads this table.
struct TNamingMode {
  int Number;           // as the options store it
  const char* Name;     // sonarium-cli --mode
  const char* Caption;  // the Options dialog
  // The name without its extension; null for a mode that picks one of the others by the
  // folder a file lies in.
  QString (*Build)(const TNameParts& parts);
};

std::span<const TNamingMode> NamingModes();
// Null when no mode has the number or the name (names are matched without regard to case).
const TNamingMode* FindNamingMode(int number);
const TNamingMode* FindNamingMode(const QString& name);

// What a first start uses, and what replaces a stored number no mode has.
inline constexpr int kDefaultNamingMode = nmMixed;
