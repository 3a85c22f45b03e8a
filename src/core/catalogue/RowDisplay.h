#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/NameRules.h"

// Shows an entry as a row: the row given, else (with EnableFind) the row already showing the
// entry, else a new row at the end. The window and the command line both build rows here, so
// they can never disagree about one. Returns the row, or null without an entry. ComputeName
// false takes the entry's computed name as intake just made it, instead of making it again.
TListRow* DisplayMP3FileData(TApplicationState& state, const TNameRules& rules,
                             TMP3FileData* AMP3FileData, bool EnableFind, TListRow* AMP3ListItem,
                             bool ComputeName = true);

// "12 file(s) - 3 mismatch(es)".
QString StatusText(const TApplicationState& state);
