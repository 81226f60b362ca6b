/*
 * Builds the German messages from templates with FillTemplate. The warning passes the current
 * traffic first and the limit second, so the template names the limit with %2 and the current
 * traffic with %1, both in NumberText form.
 */
#include "traffic/checkmessages.h"

#include "traffic/numbers.h"
#include "traffic/template.h"

namespace {

const QString kFailureTemplate = QStringLiteral(
    "Bei den erhaltenen Daten handelt es sich offenbar nicht um Ihre Web-Statistik.\\n\\n"
    "Bitte überprüfen Sie Domain-Namen, Login, Passwort und ggf. auch Ihre Verbindung.");
const QString kWarningTemplate = QStringLiteral(
    "Warnung:\\n\\nDas Traffic-Limit für diese Website liegt bei %2 MB.\\n"
    "Zurzeit sind bereits %1 MB aufgelaufen!");

} // namespace

QString FailureMessageText()
{
    return FillTemplate(kFailureTemplate);
}

QString LimitWarningText(const StatisticsResult &result)
{
    return FillTemplate(kWarningTemplate,
                        {NumberText(result.currentTraffic), NumberText(result.limit)});
}
