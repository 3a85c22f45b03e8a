#include "catalogue/RowDisplay.h"

#include "catalogue/NameFit.h"

TListRow* DisplayMP3FileData(TApplicationState& state, const TNameRules& rules,
                             TMP3FileData* AMP3FileData, bool EnableFind, TListRow* AMP3ListItem,
                             bool ComputeName) {
  if (!AMP3FileData) return nullptr;
  TListRow* row = AMP3ListItem;
  if (!row && EnableFind) row = state.Rows.FindMP3ListItem(AMP3FileData);
  if (!row) row = state.Rows.Add({AMP3FileData, false});
  row->Data = AMP3FileData;
  if (ComputeName)
    AMP3FileData->ComputedMP3Name =
        FittedMP3Name(rules, AMP3FileData->MP3TagData, AMP3FileData->FileName);
  state.Rows.SetMismatch(row, NeedsFix(*AMP3FileData));
  AMP3FileData->Shown = AMP3FileData->MP3TagData;
  return row;
}

QString StatusText(const TApplicationState& state) {
  return QStringLiteral("%1 file(s) - %2 mismatch(es)")
      .arg(state.Rows.Count())
      .arg(state.MismatchCount());
}
