#include "programinfo/versiontext.h"

#include <QRegularExpression>

namespace {

// The letter of a revision: the character code revision / 100 + 64, rounded
// to the nearest whole number with halves going to the even neighbour
// (150 and 250 give "B", 251 gives "C"). Worked out in hundredths so that no
// floating-point error can move a half.
QChar revisionLetter(int revision)
{
    const int hundredths = revision + 6400;
    int code = hundredths / 100;
    const int rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && code % 2 != 0))
        ++code;
    return QChar(code);
}

QString versionNumbers(bool shortForm, int major, int minor, int revision)
{
    QString text = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (!shortForm)
        return text + QLatin1Char('.') + QString::number(revision);
    if (revision >= 100)
        text += QLatin1Char(' ') + revisionLetter(revision);
    return text;
}

} // namespace

QString VersionText(int mode, int major, int minor, int revision)
{
    const QString version = versionNumbers((mode & 256) != 0, major, minor, revision);
    switch (mode & 0xFF) {
    case 0:
        return QStringLiteral(" (V") + version + QLatin1Char(')');
    case 1:
        return version;
    default:
        return QString();
    }
}

qint32 PackVersion(int major, int minor, int build)
{
    const quint32 packed = (quint32(major) << 24) + ((quint32(minor) & 0xFF) << 16)
        + (quint32(build) & 0xFFFF);
    return qint32(packed);
}

qint32 PackedVersionFromRelease(const QString &release)
{
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(release.trimmed());
    return PackVersion(match.captured(1).toInt(), match.captured(2).toInt(),
                       match.captured(3).toInt());
}

QString PackedVersionText(qint32 packed)
{
    const quint32 bits = quint32(packed);
    return QString::number(bits >> 24) + QLatin1Char('.') + QString::number((bits >> 16) & 0xFF)
        + QLatin1Char('.') + QString::number(bits & 0xFFFF);
}

QString WindowsVersionText()
{
    return PackedVersionText(PackedWindowsVersion());
}

QString SystemNameAndVersion()
{
    return SystemName() + QLatin1Char(' ') + WindowsVersionText();
}
