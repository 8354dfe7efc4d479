#pragma once

#include <QString>

// A header text reduced to what identifies a column: lower-case letters of every alphabet and
// decimal digits, nothing else ("Длина, мм" -> "длинамм", "№ ящика" -> "ящика").
QString normalizeHeader(const QString& text);

// The box column a header names; None for any other header.
enum class BoxColumn { None, Number, Length, Width, Height };
BoxColumn boxColumnForHeader(const QString& header);
