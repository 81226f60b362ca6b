#pragma once

#include "common/messageboxes.h"

#include <QList>
#include <QStringList>
#include <functional>

// Message-box double: records every box and answers from a script
// (or with the box's default answer when the script is empty).
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer;
        QString title;
    };
    struct Asked {
        QString prompt;
        QString title;
        QString defaultText;
    };

    Answer show(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer,
                const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;

    QList<Shown> shown;
    QList<Asked> asked;
    QList<Answer> answers;       // consumed front first by show()
    QStringList inputs;          // consumed front first by inputBox()
    std::function<void()> onShow; // runs inside show(), like a nested event loop would
};
