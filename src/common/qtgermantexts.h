#pragma once

// Qt's own texts (standard buttons, context menus of text fields) in German,
// whatever the system language: the rest of the window speaks German too.
// Loads qtbase_de from Qt's translation folder and installs it in the running
// application; false when the file is missing (package qt6-translations-l10n).
bool InstallQtGermanTexts();
