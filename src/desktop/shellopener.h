#pragma once

#include <QUrl>

// Seam for handing a document or address to the application the user has
// registered for it. Implementations return as soon as the request is
// handed over; they never wait for that application.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual void open(const QUrl &target) = 0;
};
