// zevur-e2e-fields INI
// Prints the four fields kept in a settings file of the program, unscrambled,
// one "INDEX=TEXT" line each. The password line "3=..." appears only when the
// file holds key "3", that is when no secret store took the password. The
// end-to-end suites use it to see what the running program stored.
#include "settings/clock.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/scramble.h"
#include "settings/secretstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

void printField(int index, const QString &text)
{
    std::printf("%d=%s\n", index, text.toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zevur-e2e-fields INI\n");
        return 2;
    }
    const QString file = args[1];
    if (!QFile::exists(file)) {
        std::fprintf(stderr, "no such file: %s\n", qPrintable(file));
        return 1;
    }
    IniStore ini;
    NoSecretStore secrets;
    SystemClock clock;
    FieldStore fields(ini, secrets, clock, file);
    for (int index = 0; index < PasswordField; ++index)
        printField(index, fields.LoadField(index).text);
    // A missing key and an empty one differ here: the marker cannot occur in
    // a stored value, which holds hexadecimal digits only.
    const QString absent = QStringLiteral("\n");
    const QString key = QString::number(PasswordField);
    const QString password = ini.ReadIniValue(FieldStore::kSection, key, absent, file);
    if (password != absent)
        printField(PasswordField, ScrambleField(password, false, clock));
    return 0;
}
