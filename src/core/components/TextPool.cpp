#include "components/TextPool.h"

void TTextPool::Share(QString& text) {
  // An empty text holds no memory of its own.
  if (text.isEmpty()) return;
  const auto found = FTexts.constFind(text);
  if (found != FTexts.cend())
    text = *found;
  else
    FTexts.insert(text);
}
