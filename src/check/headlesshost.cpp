/*
 * Stands in for the window's fields and display during a headless check, keeping the field texts,
 * status text, chart and listing the check cycle hands over so the report can read them
 * afterwards.
 */
#include "check/headlesshost.h"

void HeadlessHost::setFieldText(int index, const QString &text)
{
    // An index outside 0 to kFieldCount - 1 is ignored, and fieldText answers it with an empty
    // string.
    if (index >= 0 && index < kFieldCount)
        m_fields[index] = text;
}

QString HeadlessHost::fieldText(int index) const
{
    return index >= 0 && index < kFieldCount ? m_fields[index] : QString();
}

void HeadlessHost::setStatusText(const QString &text)
{
    m_statusText = text;
}

void HeadlessHost::showChart(const StatisticsResult &result)
{
    m_chart = result;
}

void HeadlessHost::setListing(const QString &listing)
{
    m_listing = listing;
}

bool HeadlessHost::autoUnloadChecked() const
{
    return false;
}

void HeadlessHost::unloadMainWindow()
{
}

QString HeadlessHost::statusText() const
{
    return m_statusText.startsWith(u' ') ? m_statusText.mid(1) : m_statusText;
}
