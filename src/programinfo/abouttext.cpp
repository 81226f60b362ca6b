/*
 * Builds the About text and the support mail's subject and mailto target from the program title,
 * the short version text and the build settings. The About text is five lines, two of them empty,
 * and the mail target carries the subject percent-encoded.
 */
#include "programinfo/abouttext.h"

#include "common/messageboxes.h"
#include "desktop/buildsettings.h"
#include "programinfo/versiontext.h"

#include <QStringList>
#include <QUrl>

namespace {

// The year the maker first published the program.
constexpr int kFirstYear = 2003;

} // namespace

QString AboutText(const QDate &today)
{
    const QStringList lines {
        kProgramTitle + VersionText(256) + QStringLiteral(" \u2013 ")
            + QStringLiteral("kontrolliert den Traffic auf Ihrer Site bei ") + kHosterAddress,
        QString(),
        QStringLiteral("Copyright \u00a9 %1\u2013%2 Zizozod. Zevur-Ezaz ist freie Software "
                       "unter der GNU General Public License, Version 3 oder neuer.")
            .arg(kFirstYear)
            .arg(today.toString(QStringLiteral("yyyy"))),
        QString(),
        QStringLiteral("Verbesserungsvorschl\u00e4ge sind mir immer gern willkommen. Weitere "
                       "interessante Tools und Infos finden Sie auf meiner Web-Site unter ")
            + kMakerHomePage,
    };
    return lines.join(QLatin1Char('\r'));
}

QString SupportMailSubject(const QString &systemNameAndVersion)
{
    return kProgramTitle + VersionText(256) + QStringLiteral(" unter ") + systemNameAndVersion;
}

QString SupportMailTarget(const QString &systemNameAndVersion)
{
    // Everything but unreserved characters is encoded, so a blank becomes %20 and parentheses %28
    // and %29, and the result is plain ASCII.
    const QByteArray subject = QUrl::toPercentEncoding(SupportMailSubject(systemNameAndVersion));
    return QStringLiteral("mailto:") + kSupportMailAddress + QStringLiteral("?subject=")
        + QString::fromLatin1(subject);
}
