#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The names the per-user store is kept under.
inline const QString kSettingsApplicationName = QStringLiteral("Zezovi-Vozaz");
inline const QString kSettingsSectionName = QStringLiteral("Zevur-Ezaz");

// The keys of the per-user store. The option boxes are stored as 0 or 1.
inline const QString kAutoUnloadKey = QStringLiteral("AutoUnload"); // "Autosto&p"
inline const QString kUseProxyKey = QStringLiteral("UseProxy");     // "Benutze Prox&y"
inline const QString kProxyNameKey = QStringLiteral("ProxyName");
inline const QString kProxyPortKey = QStringLiteral("ProxyPort");
inline const QString kLanKey = QStringLiteral("LAN"); // "Benutze &LAN"

// The per-user settings store: application "Zezovi-Vozaz", section
// "Zevur-Ezaz". By default the platform's native store (on Linux
// ~/.config/Zezovi-Vozaz/Zevur-Ezaz.conf, on Windows
// HKCU\Software\Zezovi-Vozaz\Zevur-Ezaz); values are kept as text. The store
// is opened for each call.
class AppSettings {
public:
    AppSettings();
    // The store in the INI-format file iniFile instead.
    explicit AppSettings(const QString &iniFile);

    // The stored text under key, or defaultValue as text (0 gives "0").
    QString GetAppSetting(const QString &key, const QVariant &defaultValue) const;
    // Stores value as text; a value the store already holds is not written
    // again. Returns whether the store holds it.
    bool SaveAppSetting(const QString &key, const QVariant &value);

private:
    std::unique_ptr<QSettings> open() const;

    QString m_iniFile;
};
