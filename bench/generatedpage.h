#pragma once

#include <QString>

// A statistics page as a hoster might write it, grown to about targetChars
// characters: markup in mixed case, line breaks inside and between rows,
// German numbers ("1.234,56") and one month row after another, the newest
// first. The same size always gives the same page.
QString GeneratedStatisticsPage(qsizetype targetChars);
