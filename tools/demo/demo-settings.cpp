// zevur-demo-settings INI DOMAIN LIMIT LOGIN PASSWORD
// Writes the four fields into INI as the program stores them when no secret
// store answers (the password scrambled under key "3"), so that a copy of the
// program started without a session bus finds them.
#include "settings/clock.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/secretstore.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: zevur-demo-settings INI DOMAIN LIMIT LOGIN PASSWORD\n");
        return 2;
    }
    IniStore ini;
    NoSecretStore secrets;
    SystemClock clock;
    FieldStore fields(ini, secrets, clock, args[1]);
    // Argument order follows the window: domain, limit, login, password.
    bool saved = true;
    for (int index = 0; index < PasswordField; ++index)
        saved = saved && fields.SaveField(index, args[2 + index]).saved;
    // With no store to take it, the password goes to the file.
    fields.SavePassword(args[2 + PasswordField], [&](const FieldStore::SaveOutcome &outcome) {
        saved = saved && outcome.saved;
        QCoreApplication::quit();
    });
    app.exec();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
