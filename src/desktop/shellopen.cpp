#include "desktop/shellopen.h"

#include "desktop/buildsettings.h"
#include "desktop/shellopener.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A scheme is at least two characters long, so a Windows drive letter ("C:")
// is not one, and it is not followed by a port number, so "localhost:8080"
// is a bare host with a port rather than the scheme "localhost".
bool hasScheme(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:(?!\\d)"));
    return scheme.match(target).hasMatch();
}

} // namespace

QUrl ShellTarget(const QString &target)
{
    if (QDir::isAbsolutePath(target) && QFileInfo::exists(target))
        return QUrl::fromLocalFile(QDir::cleanPath(target));
    // Tolerant parsing keeps valid percent escapes as they are and encodes
    // only what is not allowed in an address, so an encoded mail subject
    // reaches the mail program decoded exactly once.
    if (hasScheme(target))
        return QUrl(target, QUrl::TolerantMode);
    return WebAddress(target);
}

QUrl WebAddress(const QString &bareAddress)
{
    return QUrl(QStringLiteral("http://") + bareAddress, QUrl::TolerantMode);
}

void ShellOpen(ShellOpener &opener, const QString &target, int /*showMode*/)
{
    opener.open(ShellTarget(target));
}

void OpenMakerHomePage(ShellOpener &opener)
{
    opener.open(WebAddress(kMakerHomePage));
}
