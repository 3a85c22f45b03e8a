#pragma once

#include "components/KelRegistryEnhanced.h"

#include <QString>

// The String List Editor's text: one line per item, a checked one with "√" in front.
QString CheckItemsToText(const QList<TCheckItem>& items);
// Back from the text: "√" at the start of a line checks the item made of what follows the first
// "√"; any other line, an empty one too, is an unchecked item.
QList<TCheckItem> TextToCheckItems(const QString& text);

// The suffixes a first start offers, and the ones the Default button gives.
QList<TCheckItem> FirstStartSuffixes();
QList<TCheckItem> DefaultSuffixes();
// Items of these texts, all checked, sorted alphabetically.
QList<TCheckItem> AllChecked(const QStringList& texts);
void SortCheckItems(QList<TCheckItem>& items);

class TListRows;
// The distinct non-empty genres of the list in list order, letter case aside, all checked.
QList<TCheckItem> GenresOfRows(const TListRows& rows);
