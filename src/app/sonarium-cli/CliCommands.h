#pragma once

#include <QStringList>

// Runs one command of sonarium-cli with its arguments (without the program name and without
// the command word); returns the exit status.
int RunScan(const QStringList& arguments);
