#pragma once

#include <QString>

#include <stdexcept>

// The base of the program's own exceptions, and the one the components raise for misuse that
// has no class of its own ("Not active").
class EGeneralError : public std::runtime_error {
 public:
  explicit EGeneralError(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};
