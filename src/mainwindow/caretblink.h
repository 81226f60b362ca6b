#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Lets the text caret blink only for a while after the user's last key
// press or click and then keeps it lit, as desktops with a blink time-out
// do (Windows stops it after 5 s, GNOME after 10 s). Every blink repaints the
// field, which woke the program three times a second, and the X event
// thread with it, for as long as the window showed with the focus in a
// field: the main window starts that way and then rests for hours.
//
// Watches the input to the whole application. The desktop's flash time
// comes back with the next key press or click, and when this object goes.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBlinkTime{5000};

    explicit CaretBlinkTimeout(std::chrono::milliseconds blinkTime = kBlinkTime,
                               QObject *parent = nullptr);
    ~CaretBlinkTimeout() override;

    // The caret stays lit until the next input.
    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restCaret();
    void wakeCaret();

    QTimer m_timer;
    // What the desktop asked for; 0 when the caret never blinks.
    int m_flashTime;
    bool m_resting = false;
};
