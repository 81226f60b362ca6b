#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Windows-1252, the 8-bit code page of the settings file and of the scrambled
// fields. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same number, as Windows
// does, so every byte string decodes and encodes back unchanged.
QString FromWindows1252(QByteArrayView bytes);

// The 8-bit codes of text, or nothing when text holds a character the code
// page lacks.
std::optional<QByteArray> ToWindows1252(QStringView text);
