#pragma once

#include <QString>

// The program's name as the user sees it in titles, file names and entries.
inline const QString kProgramTitle = QStringLiteral("Zevur-Ezaz");
// Title of message boxes and input boxes that carry none of their own.
inline const QString kApplicationTitle = QStringLiteral("Zevurezaz");

// Seam for modal message boxes and the input box, so that logic can be
// tested without a window and the headless check can answer on its own.
class MessageBoxes {
public:
    enum class Icon { None, Error, Question, Warning, Information };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~MessageBoxes() = default;

    // Shows a modal box and returns the button pressed.
    virtual Answer show(const QString &text, Icon icon, Buttons buttons,
                        Answer defaultAnswer = Answer::Ok,
                        const QString &title = kApplicationTitle) = 0;

    // Shows a modal one-line input box; Cancel gives the empty text.
    virtual QString inputBox(const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;

    // Shorthand for the common OK box.
    void inform(const QString &text, Icon icon, const QString &title = kApplicationTitle);
};
