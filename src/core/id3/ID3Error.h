#pragma once

#include "components/GeneralError.h"

// Every failure of the ID3v2 code. The text is prefixed with the name of the component that
// raised it (a controller or a frame), when it has one, so messages say which tag is at fault.
class EID3Error : public EGeneralError {
 public:
  explicit EID3Error(const QString& text, const QString& componentName = QString())
      : EGeneralError(componentName.isEmpty() ? text
                                              : QStringLiteral("%1: %2").arg(componentName, text)) {}
};
