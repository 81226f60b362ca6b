#include "settings/appsettings.h"

#include <QSettings>

namespace {
const QString kApplicationName = QStringLiteral("Zezovi-Vozaz");
const QString kSectionName = QStringLiteral("Zevur-Ezaz");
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
    settings->setValue(key, text);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::unique_ptr<QSettings> AppSettings::open() const
{
    if (m_iniFile.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           kApplicationName, kSectionName);
    }
    auto settings = std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    settings->beginGroup(kSectionName);
    return settings;
}
