#pragma once

#include "box/box_blank.h"

#include <QByteArray>
#include <string>

// The selected-box document: one compact JSON object in plain ASCII, byte for byte in the form
// other programs read (\uXXXX in upper-case hex for everything outside ASCII, "\/" for a slash,
// numbers with "." and at most 15 significant digits).
QByteArray buildSelectedBoxJson(const SelectedBox& box);
void appendSelectedBoxJson(std::string& out, const SelectedBox& box);

// A JSON string literal, quotes included, by the same escaping rules.
void appendJsonString(std::string& out, const QString& text);

inline const QByteArray kEmptySelectedJson = QByteArrayLiteral("{}");
