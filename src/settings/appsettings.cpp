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
    settings->setValue(key, value.toString());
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
