#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class ClickableImage;
class MyChart;
class OptionBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
struct StatisticsResult;

// The program's one working window: chart frame, settings fields, command
// buttons and option boxes, banner and status bar. It only builds the
// controls and turns their events into signals; the application connects
// the handlers.
//
// Events:
//   BtnClick(index)        a click on Btn(index), index 0, 1, 20, 21 or 22
//   Validate(index)        the focus moves from field PropTB(index) (0..3) to
//                          another control of this window; not raised when
//                          the window is deactivated or hidden
//   <Name>Click()          an option box changed, by the user or by code
//   Image1Click()          a click on the banner
//   HistoryBtnClick()      a click on "Verlauf ..."

//   Tick()                 every 500 ms of Ticker, from creation until unload,
//                          while something is due (setTickerDue)
//   QueryUnload hook       a close request with its reason, may cancel
//   Unloading()            the window is being unloaded (after the request)
//   Restored()             the user brought the minimized window back
class Form1 : public QWidget {
    Q_OBJECT
public:
    // Why the window is asked to close.
    enum UnloadReason : int {
        UserClose = 0,       // the window's close box, system menu or Alt+F4
        ClosedByProgram = 1, // Unload() from the program ("&Ende", Autostop)
        SessionEnd = 2,      // the desktop session ends
        TaskManager = 3,     // the program is ended from outside (SIGTERM)
    };
    // The command row, `Btn`(index).
    enum Button : int {
        CheckButton = 0, // "&Prüfen"
        OkButton = 1,    // "&OK": hides the window
        InfoButton = 20, // "&Info"
        HelpButton = 21, // "&Hilfe"
        EndButton = 22,  // "&Ende"
    };
    // The captions of the input fields, `PropTB`(6) to (9).
    enum Caption : int {
        LoginCaption = 6,
        PasswordCaption = 7,
        LimitCaption = 8,
        DomainCaption = 9,
    };
    // Answers a close request: true cancels it.
    using QueryUnloadHook = std::function<bool(int reason)>;

    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Controls, under their names. PropTB: 0..3 and 6..9, Btn: 0, 1, 20,
    // 21, 22; any other index gives nullptr.
    QLineEdit *PropTB(int index) const;
    QPushButton *Btn(int index) const;
    // "&Verlauf ...", which opens the history window.
    QPushButton *HistoryBtn() const;
    OptionBox *AutoStartChk() const;
    OptionBox *AutoUnloadChk() const;
    OptionBox *UsingLANChk() const;
    OptionBox *ProxyChk() const;
    QGroupBox *Frame1() const;
    QGroupBox *Frame2() const;
    QGroupBox *Frame3() const;
    QFrame *Layer() const;
    // The chart is made on first use, hidden, with its sample rows.
    class MyChart *MyChart();
    QLabel *Label1() const;
    ClickableImage *Image1() const;
    QPlainTextEdit *Text1() const;
    QStatusBar *StatusDisplay() const;
    QTimer *Ticker() const;

    // The one text of the status bar.
    QString statusText() const;

    // Lets the chart fill the inner area of Layer (a start-up step), now or
    // when it is made.
    void sizeChartToLayer();

    // The ticker rests while nothing is due, so that the program does not
    // wake up every 500 ms for nothing, and starts again when something is.
    // A ticker stopped otherwise (by the unload, or from outside) stays
    // stopped.
    void setTickerDue(bool due);

    // Without a hook a user's close hides the window and every other
    // request goes through.
    void setQueryUnload(QueryUnloadHook hook);

    // Unloads the window: asks the close request with the reason and, unless
    // it is cancelled, raises Unloading(), stops Ticker and closes (hides)
    // the window. The object stays alive; its owner deletes it. Returns
    // whether the window was unloaded.
    bool Unload(int reason = ClosedByProgram);
    bool isUnloaded() const;

    // Text of input field PropTB(index): 0 domain, 1 limit, 2 login, 3 password.
    QString fieldText(int index) const;
    // Replaces the one text of the status bar.
    void setStatusText(const QString &text);
    // Makes the chart visible and replaces all its rows by the result's
    // months, with the current month's projection when there is one.
    void showChart(const StatisticsResult &result,
                   std::optional<double> projection = std::nullopt);
    // Replaces the listing Text1.
    void setListing(const QString &listing);

signals:
    void BtnClick(int index);
    void Validate(int index);
    void AutoStartChkClick();
    void AutoUnloadChkClick();
    void UsingLANChkClick();
    void ProxyChkClick();
    void Image1Click();
    void HistoryBtnClick();
    void Tick();
    void Unloading();
    void Restored();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    void buildChartFrame();
    void buildSettingsFrame();
    void buildControlFrame();
    void buildHiddenParts();
    void buildChart();
    void setTabOrder();
    QLineEdit *addField(int index, QWidget *container, const QRect &twips);
    QLineEdit *addCaption(int index, QWidget *container, const QRect &twips,
                          const QString &caption);
    QPushButton *addButton(int index, const QRect &twips, const QString &caption);
    OptionBox *addOptionBox(const QString &name, const QRect &twips, const QString &caption,
                            void (Form1::*click)());
    void onFocusChanged(QWidget *old, QWidget *now);
    bool queryUnloadCancels(int reason);
    void markUnloaded();

    QLineEdit *m_propTB[DomainCaption + 1] = {};
    QPushButton *m_btn[EndButton + 1] = {};
    OptionBox *m_autoStartChk = nullptr;
    OptionBox *m_autoUnloadChk = nullptr;
    OptionBox *m_usingLANChk = nullptr;
    OptionBox *m_proxyChk = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QGroupBox *m_frame3 = nullptr;
    QFrame *m_layer = nullptr;
    class MyChart *m_myChart = nullptr;
    QLabel *m_label1 = nullptr;
    QPushButton *m_historyBtn = nullptr;
    ClickableImage *m_image1 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QStatusBar *m_statusDisplay = nullptr;
    QTimer *m_ticker = nullptr;

    QueryUnloadHook m_queryUnload;
    bool m_queryRunning = false;
    // The ticker was stopped because nothing was due.
    bool m_tickerResting = false;
    bool m_unloaded = false;
    bool m_placed = false;
    bool m_chartFillsLayer = false;
};
