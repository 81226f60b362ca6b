#include "mainwindow/qtmessageboxes.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

namespace {

QMessageBox::Icon boxIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The width of the screen a box opens on, where the window system leaves room.
int availableWidth(const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
}

} // namespace

QtMessageBoxes::QtMessageBoxes(QWidget *parentWindow)
    : m_parent(parentWindow)
{
}

void QtMessageBoxes::setParentWindow(QWidget *parentWindow)
{
    m_parent = parentWindow;
}

MessageBoxes::Answer QtMessageBoxes::show(const QString &text, Icon icon, Buttons buttons,
                                          Answer defaultAnswer, const QString &title)
{
    const bool yesNo = buttons == Buttons::YesNo;
    QMessageBox box(boxIcon(icon), title, text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
    if (yesNo) {
        box.setDefaultButton(defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
        // Escape answers No, as closing the box would.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setDefaultButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return yesNo ? Answer::No : Answer::Ok;
    }
}

QString QtMessageBoxes::inputBox(const QString &prompt, const QString &title,
                                 const QString &defaultText)
{
    // Guarded like QInputDialog::getText: the parent may go while the box is open.
    const QPointer<QInputDialog> dialog = new QInputDialog(m_parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    // A long prompt would otherwise be one line wider than the screen, with
    // the buttons beyond its edge: wrapped, never wider than the screen, and
    // as wide as a message box wraps its text (half the screen, at most 500).
    if (auto *label = dialog->findChild<QLabel *>()) {
        label->setWordWrap(true);
        const QStyle *style = dialog->style();
        const int screenWidth = availableWidth(m_parent);
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin)
            + style->pixelMetric(QStyle::PM_LayoutRightMargin);
        label->setMinimumWidth(qMin(screenWidth / 2, 500) - margins);
        label->setMaximumWidth(screenWidth - margins);
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QString text = accepted ? dialog->textValue() : QString();
    delete dialog;
    return text;
}
