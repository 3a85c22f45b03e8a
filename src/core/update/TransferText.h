#pragma once

#include <QString>

enum TKelAppUpdateFileSizeUnit { fsuAuto, fsuBytes, fsuKiloBytes, fsuMegaBytes, fsuGigaBytes };

// A byte count as the transfer dialogs show it: whole units (remainder dropped) with the user's
// thousands separator; a count below one unit shows as one unit, so 500 bytes is "1 KB".
QString FormatFileSize(qint64 bytes, TKelAppUpdateFileSizeUnit unit = fsuAuto);

// position / maximum as a whole percentage, halves going to the even neighbour.
qint64 PercentOf(qint64 position, qint64 maximum);

// A duration as hh:nn:ss; hours keep counting past 24.
QString LongTimeText(qint64 seconds);

// "<done> of <total> (<percentage>%)", the percentage only when the total is known.
QString TransferText(qint64 done, qint64 total, TKelAppUpdateFileSizeUnit unit);

// Text that came from the network as it may be shown: control characters (escape sequences
// and C1 controls among them) and bidirectional overrides dropped, line breaks and tabs kept.
QString PrintableText(const QString& text);
