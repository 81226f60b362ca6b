// Latency of one traffic check, from StartTrafficRequest to its evaluated
// result, against curl fetching the same page in the same run.
//
// Series (alternating, N repetitions each):
//   cold   a new InetCtrl (and QNetworkAccessManager) for every check
//   warm   one InetCtrl for all checks, as the window keeps it
//   curl   curl --user: sends the credentials with the first request
//   curl-anyauth  curl --anyauth: asks first and answers the 401, as Qt does
//                 on its own
//   qnam-challenge  bare QNetworkAccessManager, credentials on the 401 (two
//                   requests), the body read at the end
//   qnam-preemptive the same with a hand-made Authorization header (one
//                   request): the bare Qt floor of InetCtrl
// plus the very first check of the process, once.
//
//   zevur-checkbench --domain 127.0.0.1:PORT --login L --password P [--runs N]
//   zevur-checkbench --write-page CHARS FILE   (a generated page, Latin-1)

#include "generatedpage.h"
#include "series.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QAuthenticator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct CheckTiming {
    double totalMs = 0;
    double transferMs = 0; // until state 12 reaches the check cycle
    double readMs = 0;     // the chunked reading loop
    double evaluateMs = 0; // the evaluation of the complete text
};

struct Site {
    QString domain;
    QString login;
    QString password;
};

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// One check on inet; nothing when it did not end in an evaluation. The
// limit is above every month of the pages used.
std::optional<CheckTiming> RunCheck(InetCtrl &inet, const Site &site)
{
    QElapsedTimer clock;
    qint64 receiveStartNs = -1;
    qint64 receiveEndNs = -1;
    qint64 endNs = -1;
    std::optional<CheckResult> result;

    QEventLoop loop;
    bool warningShown = false; // no window here to show the warning
    CheckCycle cycle(inet, warningShown);
    QObject::connect(&cycle, &CheckCycle::statusChanged, &loop, [&](const QString &text) {
        if (text == QStringLiteral(" Erhalte Daten ..."))
            receiveStartNs = clock.nsecsElapsed();
        else if (text == QStringLiteral(" Daten vollständig"))
            receiveEndNs = clock.nsecsElapsed();
    });
    QObject::connect(&cycle, &CheckCycle::finished, &loop, [&](const CheckResult &finished) {
        endNs = clock.nsecsElapsed();
        result = finished;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);

    clock.start();
    cycle.StartTrafficRequest({.domain = site.domain,
                               .login = site.login,
                               .password = site.password,
                               .limitField = QStringLiteral("99999999")});
    loop.exec();

    if (!result || !result->ok() || receiveEndNs < 0) {
        std::fprintf(stderr, "check failed: code %d %s\n", result ? result->errorCode : -1,
                     result ? qPrintable(result->errorText) : "no result");
        return std::nullopt;
    }
    CheckTiming timing;
    timing.totalMs = Ms(endNs);
    timing.transferMs = Ms(receiveStartNs);
    timing.readMs = Ms(receiveEndNs - receiveStartNs);
    timing.evaluateMs = Ms(endNs - receiveEndNs);
    return timing;
}

// curl's own figure for the transfer (time_total), which leaves out its
// process start, as our figure leaves out the window's.
std::optional<double> RunCurl(const Site &site, bool anyAuth)
{
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"),
                          QStringLiteral("--fail"), QStringLiteral("--user"),
                          site.login + u':' + site.password, QStringLiteral("-o"),
                          QStringLiteral("/dev/null"), QStringLiteral("-w"),
                          QStringLiteral("%{time_total}")};
    if (anyAuth)
        arguments.prepend(QStringLiteral("--anyauth"));
    arguments << QStringLiteral("http://%1%2").arg(site.domain, InetCtrl::kStatisticsPath);
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(30000) || curl.exitStatus() != QProcess::NormalExit
        || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed\n");
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = QString::fromLatin1(curl.readAllStandardOutput()).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return seconds * 1000;
}

// A bare request with Qt's HTTP client, as InetCtrl makes it but without
// anything of ours: no connection reuse between checks, body read at the end.
std::optional<double> RunQnam(QNetworkAccessManager &manager, const Site &site, bool preemptive)
{
    manager.clearAccessCache();
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1%2").arg(site.domain, InetCtrl::kStatisticsPath)));
    if (preemptive) {
        request.setRawHeader("Authorization",
                             "Basic " + (site.login + u':' + site.password).toUtf8().toBase64());
    }
    QEventLoop loop;
    const QMetaObject::Connection challenge = QObject::connect(
        &manager, &QNetworkAccessManager::authenticationRequired,
        [&site](QNetworkReply *, QAuthenticator *authenticator) {
            authenticator->setUser(site.login);
            authenticator->setPassword(site.password);
        });
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const double ms = Ms(clock.nsecsElapsed());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    QObject::disconnect(challenge);
    if (status != 200 || body.isEmpty()) {
        std::fprintf(stderr, "Qt request failed: status %d\n", status);
        return std::nullopt;
    }
    return ms;
}

int WritePage(const QString &charsText, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.write(GeneratedStatisticsPage(charsText.toLongLong()).toLatin1());
    return 0;
}

int Measure(const Site &site, int runs)
{
    std::map<std::string, std::vector<double>> series;
    auto keep = [&](const char *name, std::optional<double> ms) {
        if (!ms)
            return false;
        series[name].push_back(*ms);
        return true;
    };
    auto checkOn = [&](InetCtrl &inet, const char *name) {
        const std::optional<CheckTiming> timing = RunCheck(inet, site);
        if (!timing)
            return false;
        series[name].push_back(timing->totalMs);
        series[std::string(name) + "-transfer"].push_back(timing->transferMs);
        series[std::string(name) + "-read"].push_back(timing->readMs);
        series[std::string(name) + "-evaluate"].push_back(timing->evaluateMs);
        return true;
    };

    InetCtrl warmInet;
    if (!checkOn(warmInet, "first"))
        return 1;
    QNetworkAccessManager manager;
    constexpr int kSeries = 6;
    for (int run = 0; run < runs; ++run) {
        // The order turns with every run, so no series always comes first.
        for (int step = 0; step < kSeries; ++step) {
            bool ok = true;
            switch ((run + step) % kSeries) {
            case 0: {
                InetCtrl coldInet;
                ok = checkOn(coldInet, "cold");
                break;
            }
            case 1:
                ok = checkOn(warmInet, "warm");
                break;
            case 2:
                ok = keep("curl", RunCurl(site, false));
                break;
            case 3:
                ok = keep("curl-anyauth", RunCurl(site, true));
                break;
            case 4:
                ok = keep("qnam-challenge", RunQnam(manager, site, false));
                break;
            default:
                ok = keep("qnam-preemptive", RunQnam(manager, site, true));
                break;
            }
            if (!ok)
                return 1;
        }
    }
    for (const auto &[name, values] : series)
        PrintSeries(name.c_str(), values);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption domain(QStringLiteral("domain"), QStringLiteral("host:port"),
                                    QStringLiteral("domain"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("login"),
                                   QStringLiteral("login"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("password"),
                                      QStringLiteral("password"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("repetitions"),
                                  QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption writePage(QStringLiteral("write-page"),
                                       QStringLiteral("write a generated page of about CHARS "
                                                      "characters to the file given as argument"),
                                       QStringLiteral("chars"));
    parser.addOptions({domain, login, password, runs, writePage});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("page file (--write-page)"));
    parser.process(app);

    if (parser.isSet(writePage)) {
        if (parser.positionalArguments().size() != 1)
            parser.showHelp(2);
        return WritePage(parser.value(writePage), parser.positionalArguments().constFirst());
    }
    if (!parser.isSet(domain) || !parser.isSet(login) || !parser.isSet(password))
        parser.showHelp(2);
    return Measure({parser.value(domain), parser.value(login), parser.value(password)},
                   parser.value(runs).toInt());
}
