#pragma once

#include "catalogue/NameRules.h"

#include <QString>

// The name a file's values call for, made to fit the file system of its folder. A name
// shortened for that which met another file's and took a number (" (2)") stays the file's
// name: the next reading computes the same one.
QString FittedMP3Name(const TNameRules& rules, const TMP3TagData& tags, const QString& FileName);

// The path the file at FileName takes for its computed name: that name in its folder, or,
// where a shortened name is another file's already, the first free numbered form of it. Two
// names that differed only past the cut must not keep one file from being renamed for ever.
QString FittedTarget(const TNameRules& rules, const TMP3TagData& tags, const QString& FileName,
                     const QString& computedName);
