#pragma once

#include "traffic/monthoutlook.h"
#include "traffic/statisticsresult.h"

#include <QString>

class AppSettings;
class InetCtrl;
class Clock;
class QIODevice;
class SecretStore;
class TrafficHistory;
struct CheckOptions;

// The traffic check without a window, for cron and monitoring systems. It
// runs the window's check cycle (same transfer, same evaluation, same
// warning threshold by default) with the stored settings, replaced field by
// field by the options, and reports the outcome on out: a status line and
// the listing, or one JSON object; with --prometheus also to that file.
// Diagnostics go to err; none of them ever carries the password.
class HeadlessCheck {
public:
    // iniPath: the settings file as the window finds it, used unless
    // --ini names another (then it may be empty); settings: the
    // per-user store with the proxy options. in supplies the password for
    // --password-stdin. A successful check goes into history, at best
    // effort: a history that cannot be written costs a line on err and
    // changes nothing else. All must outlive the check.
    HeadlessCheck(SecretStore &secrets, const Clock &clock, const QString &iniPath,
                  const AppSettings &settings, QIODevice &in, QIODevice &out, QIODevice &err,
                  TrafficHistory &history);

    // Runs one check to its end and returns the exit code (TrafficStatus).
    // Needs a QCoreApplication; waits in a local event loop until the
    // transfer has been evaluated or has failed, or until timeoutSeconds
    // have passed since the start, whatever the server does meanwhile.
    // A --prometheus file that cannot be written makes the check UNKNOWN.
    int run(const CheckOptions &options);

private:
    struct Outcome {
        QString site;                // the domain field, as far as it is known
        StatisticsResult statistics; // not ok when the check failed
        MonthOutlook outlook;
        QString reason;              // why it failed, in German
        // The site failed (no answer in time, a page that cannot be
        // evaluated) rather than the check itself.
        bool siteFailed = false;
    };

    Outcome check(const CheckOptions &options);
    static Outcome failed(const QString &site, const QString &reason);
    static Outcome siteFailed(const QString &site, const QString &reason);
    struct PasswordLine {
        QString password;
        QString error; // why the line is refused, in German; empty when fine
    };

    PasswordLine passwordFromInput();
    void applyStoredProxy(InetCtrl &inet) const;

    SecretStore &m_secrets;
    const Clock &m_clock;
    QString m_iniPath;
    const AppSettings &m_settings;
    QIODevice &m_in;
    QIODevice &m_out;
    QIODevice &m_err;
    TrafficHistory &m_history;
};
