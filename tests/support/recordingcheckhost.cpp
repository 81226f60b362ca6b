/*
 * Records each host call in its public lists or counter; for status texts and unloads the test's
 * hook runs after recording, so the hook already sees the new entry.
 */
#include "recordingcheckhost.h"

QString RecordingCheckHost::fieldText(int index) const
{
    // An index outside fields gives an empty string.
    return fields.value(index);
}

void RecordingCheckHost::setStatusText(const QString &text)
{
    statusTexts.append(text);
    if (onStatus)
        onStatus(text);
}

void RecordingCheckHost::showChart(const StatisticsResult &result)
{
    charts.append(result);
}

void RecordingCheckHost::setListing(const QString &listing)
{
    listings.append(listing);
}

bool RecordingCheckHost::autoUnloadChecked() const
{
    return autoUnload;
}

void RecordingCheckHost::unloadMainWindow()
{
    ++unloadCount;
    if (onUnload)
        onUnload();
}
