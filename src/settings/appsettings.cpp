#include "settings/appsettings.h"

#include "common/safefile.h"

#include <QFileInfo>
#include <QSettings>

namespace {
// QSettings makes its file and folder as the umask says (0644, 0755) and keeps
// the mode of a file that is there: it is made first, for its owner only.
bool preparePrivateFile(const QString &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file)
    return true; // the registry
#else
    const QFileInfo info(file);
    if (info.exists())
        return true; // its owner chose its mode
    return MakePrivatePath(info.absolutePath()) && ReplaceFile(file, QByteArray(), kPrivateFileMode);
#endif
}
} // namespace

AppSettings::AppSettings() = default;

AppSettings::AppSettings(const QString &iniFile)
    : m_iniFile(iniFile)
{
}

QString AppSettings::GetAppSetting(const QString &key, const QVariant &defaultValue) const
{
    return open()->value(key, defaultValue).toString();
}

bool AppSettings::SaveAppSetting(const QString &key, const QVariant &value)
{
    const auto settings = open();
    const QString text = value.toString();
    // Writing rewrites the whole file under a lock with two disk flushes; the
    // option boxes save their state at every start, mostly unchanged.
    if (settings->contains(key) && settings->value(key).toString() == text)
        return true;
    if (!preparePrivateFile(settings->fileName()))
        return false;
    settings->setValue(key, text);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::unique_ptr<QSettings> AppSettings::open() const
{
    if (m_iniFile.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           kSettingsApplicationName, kSettingsSectionName);
    }
    auto settings = std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    settings->beginGroup(kSettingsSectionName);
    return settings;
}
