#pragma once

#include <QString>

#include <array>

// The four input fields of the main window, `PropTB`(0) to (3), by their
// index. The index is also the field's key in section "common" of the INI
// file, so these numbers must never change.
enum Field : int { DomainField = 0, LimitField = 1, LoginField = 2, PasswordField = 3 };
inline constexpr int kFieldCount = 4;

// The captions the window shows beside the fields, in field order; the
// headless check names a missing field by them.
inline const std::array<QString, kFieldCount> kFieldCaptions = {
    QStringLiteral("Domain-Name"), QStringLiteral("Limit in MB"), QStringLiteral("Login"),
    QStringLiteral("Passwort"),
};
