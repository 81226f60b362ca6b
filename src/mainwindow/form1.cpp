#include "mainwindow/form1.h"

#include "mainwindow/boxpicture.h"
#include "mainwindow/clickableimage.h"
#include "mainwindow/mychart.h"
#include "mainwindow/optionbox.h"
#include "mainwindow/pointer.h"
#include "settings/fields.h"
#include "traffic/statisticsresult.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {

// Layout figures are kept in twips (15 per pixel at 96 dpi), relative to
// the control's container, so they read like the window's design sheet.
QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Liberation Sans at 11 px has the metrics of the classic 8.25 pt dialog
// font at 96 dpi, so every caption fits the box it was laid out for.
QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont listingFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    return font;
}

QIcon windowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/%1/zevur-ezaz.png").arg(size), QSize(size, size));
    return icon;
}

// One "*" per character of the password, whatever the style would draw by
// default. A proxy of the style rather than a style sheet: a style sheet
// brings Qt's whole style-sheet machinery into the start-up.
class PasswordStarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const int kButtonIndices[] = {Form1::CheckButton, Form1::OkButton, Form1::InfoButton,
                              Form1::HelpButton, Form1::EndButton};
const int kTicksMs = 500;

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    Q_INIT_RESOURCE(resources);
    buildWindow();
    buildChartFrame();
    buildSettingsFrame();
    buildControlFrame();
    buildHiddenParts();
    setTabOrder();
    m_propTB[DomainField]->setFocus();

    connect(qApp, &QApplication::focusChanged, this, &Form1::onFocusChanged);
    m_ticker = new QTimer(this);
    m_ticker->setObjectName(QStringLiteral("Ticker"));
    m_ticker->setInterval(kTicksMs);
    connect(m_ticker, &QTimer::timeout, this, &Form1::Tick);
    m_ticker->start();
}

// Destroying the children moves the focus; the handler must not see that
// half-destroyed window.
Form1::~Form1()
{
    disconnect(qApp, &QApplication::focusChanged, this, &Form1::onFocusChanged);
}

void Form1::buildWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("---"));
    setWindowIcon(::windowIcon());
    setFont(windowFont());
    setFixedSize(474, 395);
}

void Form1::buildChartFrame()
{
    m_frame1 = new QGroupBox(QStringLiteral("Monatlicher Traffic in MB"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(fromTwips(60, 60, 6975, 3015));

    m_layer = new QFrame(m_frame1);
    m_layer->setObjectName(QStringLiteral("Layer"));
    m_layer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_layer->setLineWidth(2);
    m_layer->setBackgroundRole(QPalette::Window);
    m_layer->setAutoFillBackground(true);
    m_layer->setFocusPolicy(Qt::StrongFocus);
    m_layer->setGeometry(fromTwips(120, 300, 6735, 2535));
    // Children of Layer are placed relative to its inner area.
    const QPoint inner = m_layer->contentsRect().topLeft();

    m_label1 = new QLabel(
        QStringLiteral("Es liegen noch noch keine Daten zur Auswertung vor ..."), m_layer);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setWordWrap(true);
    m_label1->setAutoFillBackground(true);
    m_label1->setGeometry(fromTwips(30, 1140, 6615, 315).translated(inner));

    // In the frame's title line, right above the chart it belongs to: the
    // one free strip of the window, so every control keeps its place.
    m_historyBtn = new QPushButton(QStringLiteral("&Verlauf ..."), m_frame1);
    m_historyBtn->setObjectName(QStringLiteral("HistoryBtn"));
    m_historyBtn->setGeometry(fromTwips(5655, 0, 1200, 285));
    m_historyBtn->setAutoDefault(false);
    connect(m_historyBtn, &QPushButton::clicked, this, &Form1::HistoryBtnClick);
}

// Laying out a chart takes a noticeable part of the start-up time, and the
// chart stays hidden until the first result, so it is made when needed.
void Form1::buildChart()
{
    m_myChart = new class MyChart(m_layer);
    m_myChart->setObjectName(QStringLiteral("MyChart"));
    m_myChart->setFocusPolicy(Qt::StrongFocus);
    if (m_chartFillsLayer)
        m_myChart->setGeometry(m_layer->contentsRect());
    else
        m_myChart->setGeometry(
            fromTwips(240, 300, 3435, 2295).translated(m_layer->contentsRect().topLeft()));
    m_myChart->hide();
    QWidget::setTabOrder(m_layer, m_myChart);
    QWidget::setTabOrder(m_myChart, m_propTB[DomainCaption]);
}

void Form1::buildSettingsFrame()
{
    m_frame2 = new QGroupBox(QStringLiteral("Einstellungen"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(fromTwips(60, 3120, 6975, 1215));

    // The domain pair sits on the window itself, in front of the frame.
    addCaption(DomainCaption, this, fromTwips(240, 3420, 1515, 315), kFieldCaptions[DomainField]);
    addField(DomainField, this, fromTwips(1740, 3420, 1515, 315));
    addCaption(LoginCaption, m_frame2, fromTwips(3840, 300, 1515, 315), kFieldCaptions[LoginField]);
    addField(LoginField, m_frame2, fromTwips(5340, 300, 1515, 315));
    addCaption(LimitCaption, m_frame2, fromTwips(180, 720, 1515, 315), kFieldCaptions[LimitField]);
    addField(LimitField, m_frame2, fromTwips(1680, 720, 1515, 315));
    addCaption(PasswordCaption, m_frame2, fromTwips(3840, 720, 1515, 315),
               kFieldCaptions[PasswordField]);
    addField(PasswordField, m_frame2, fromTwips(5340, 720, 1515, 315));

    QLineEdit *password = m_propTB[PasswordField];
    password->setEchoMode(QLineEdit::Password);
    auto *stars = new PasswordStarStyle;
    stars->setParent(password); // a widget does not own its style
    password->setStyle(stars);
}

QLineEdit *Form1::addField(int index, QWidget *container, const QRect &geometry)
{
    auto *field = new QLineEdit(container);
    field->setObjectName(QStringLiteral("PropTB_%1").arg(index));
    field->setGeometry(geometry);
    field->raise();
    m_propTB[index] = field;
    return field;
}

// A caption looks like a label but is a read-only field that can take
// the focus. Its face is left clear so the frame's own face shows through.
QLineEdit *Form1::addCaption(int index, QWidget *container, const QRect &geometry,
                             const QString &caption)
{
    QLineEdit *box = addField(index, container, geometry);
    box->setText(caption);
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    box->setPalette(palette);
    box->setCursorPosition(0);
    return box;
}

void Form1::buildControlFrame()
{
    m_frame3 = new QGroupBox(QStringLiteral("Steuerung"), this);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    m_frame3->setGeometry(fromTwips(60, 4380, 6975, 1215));

    m_image1 = new ClickableImage(m_frame3);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(fromTwips(180, 240, 2055, 855));
    m_image1->setPixmap(PictureForBox(QStringLiteral(":/banner.jpg"), *m_image1));
    m_image1->setCursor(BannerPointer());
    m_image1->setToolTip(kBannerToolTip);
    connect(m_image1, &ClickableImage::clicked, this, &Form1::Image1Click);

    QFont bold = font();
    bold.setBold(true);
    addButton(CheckButton, fromTwips(2370, 240, 885, 375), QStringLiteral("&Prüfen"))
        ->setFont(bold);
    addButton(OkButton, fromTwips(3300, 240, 825, 375), QStringLiteral("&OK"))->setFont(bold);
    addButton(InfoButton, fromTwips(4170, 240, 855, 375), QStringLiteral("&Info"));
    addButton(HelpButton, fromTwips(5070, 240, 855, 375), QStringLiteral("&Hilfe"));
    addButton(EndButton, fromTwips(5970, 240, 915, 375), QStringLiteral("&Ende"));
    m_btn[CheckButton]->setEnabled(false);

    m_autoStartChk = addOptionBox(QStringLiteral("AutoStartChk"), fromTwips(2370, 690, 885, 375),
                                  QStringLiteral("Auto&start"), &Form1::AutoStartChkClick);
    m_autoUnloadChk =
        addOptionBox(QStringLiteral("AutoUnloadChk"), fromTwips(3300, 690, 825, 375),
                     QStringLiteral("Autosto&p"), &Form1::AutoUnloadChkClick);
    m_usingLANChk = addOptionBox(QStringLiteral("UsingLANChk"), fromTwips(4170, 690, 1335, 375),
                                 QStringLiteral("Benutze &LAN"), &Form1::UsingLANChkClick);
    m_proxyChk = addOptionBox(QStringLiteral("ProxyChk"), fromTwips(5550, 690, 1335, 375),
                              QStringLiteral("Benutze Prox&y"), &Form1::ProxyChkClick);
    // Grayed until the start-up has read the setting. Nobody listens yet,
    // so the click this raises goes nowhere.
    m_usingLANChk->setValue(OptionBox::Grayed);
}

QPushButton *Form1::addButton(int index, const QRect &geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, m_frame3);
    button->setObjectName(QStringLiteral("Btn_%1").arg(index));
    button->setGeometry(geometry);
    // Enter and Escape press no button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, [this, index] { emit BtnClick(index); });
    m_btn[index] = button;
    return button;
}

OptionBox *Form1::addOptionBox(const QString &name, const QRect &geometry,
                               const QString &caption, void (Form1::*click)())
{
    auto *box = new OptionBox(caption, m_frame3);
    box->setObjectName(name);
    box->setGeometry(geometry);
    connect(box, &OptionBox::Click, this, click);
    return box;
}

void Form1::buildHiddenParts()
{
    m_statusDisplay = new QStatusBar(this);
    m_statusDisplay->setObjectName(QStringLiteral("StatusDisplay"));
    m_statusDisplay->setSizeGripEnabled(false);
    m_statusDisplay->setGeometry(fromTwips(0, 5670, 7110, 255));

    // The listing box lies below the client area: it holds the last listing
    // but the user never sees it.
    m_text1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setFont(listingFont());
    m_text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text1->setTabChangesFocus(true);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setGeometry(fromTwips(450, 5940, 6075, 975));
}

// Fields and commands first, then the rest of the controls that can take
// the focus. Disabled and hidden controls are skipped when tabbing.
void Form1::setTabOrder()
{
    const QList<QWidget *> order = {
        m_propTB[DomainField], m_propTB[LimitField], m_propTB[LoginField], m_propTB[PasswordField],
        m_btn[CheckButton], m_btn[OkButton], m_btn[InfoButton], m_btn[HelpButton],
        m_btn[EndButton],
        m_autoStartChk, m_autoUnloadChk, m_usingLANChk, m_proxyChk, m_historyBtn,
        m_text1, m_layer, // the chart comes here once it is made
        m_propTB[DomainCaption], m_propTB[LimitCaption], m_propTB[LoginCaption],
        m_propTB[PasswordCaption],
    };
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QLineEdit *Form1::PropTB(int index) const
{
    return index >= 0 && index <= DomainCaption ? m_propTB[index] : nullptr;
}

QPushButton *Form1::Btn(int index) const
{
    return index >= 0 && index <= EndButton ? m_btn[index] : nullptr;
}

QPushButton *Form1::HistoryBtn() const { return m_historyBtn; }
OptionBox *Form1::AutoStartChk() const { return m_autoStartChk; }
OptionBox *Form1::AutoUnloadChk() const { return m_autoUnloadChk; }
OptionBox *Form1::UsingLANChk() const { return m_usingLANChk; }
OptionBox *Form1::ProxyChk() const { return m_proxyChk; }
QGroupBox *Form1::Frame1() const { return m_frame1; }
QGroupBox *Form1::Frame2() const { return m_frame2; }
QGroupBox *Form1::Frame3() const { return m_frame3; }
QFrame *Form1::Layer() const { return m_layer; }
MyChart *Form1::MyChart()
{
    if (!m_myChart)
        buildChart();
    return m_myChart;
}
QLabel *Form1::Label1() const { return m_label1; }
ClickableImage *Form1::Image1() const { return m_image1; }
QPlainTextEdit *Form1::Text1() const { return m_text1; }
QStatusBar *Form1::StatusDisplay() const { return m_statusDisplay; }
QTimer *Form1::Ticker() const { return m_ticker; }

QString Form1::statusText() const
{
    return m_statusDisplay->currentMessage();
}

void Form1::sizeChartToLayer()
{
    m_chartFillsLayer = true;
    if (m_myChart)
        m_myChart->setGeometry(m_layer->contentsRect());
}

// A field is validated when the focus goes from it to another control of
// this window. Deactivating or hiding the window moves the focus to no
// widget or to another window, which does not count.
void Form1::onFocusChanged(QWidget *old, QWidget *now)
{
    if (!old || !now || now->window() != this)
        return;
    for (int index = 0; index < kFieldCount; ++index) {
        if (old == m_propTB[index]) {
            emit Validate(index);
            return;
        }
    }
}

void Form1::setTickerDue(bool due)
{
    if (!due && m_ticker->isActive()) {
        m_ticker->stop();
        m_tickerResting = true;
    } else if (due && m_tickerResting) {
        m_tickerResting = false;
        m_ticker->start();
    }
}

void Form1::setQueryUnload(QueryUnloadHook hook)
{
    m_queryUnload = std::move(hook);
}

bool Form1::queryUnloadCancels(int reason)
{
    // While a question about closing is open, a second request waits for its
    // answer; the end of the session and a termination from outside cannot.
    if (m_queryRunning && reason != SessionEnd && reason != TaskManager)
        return true;
    if (!m_queryUnload) {
        if (reason != UserClose)
            return false;
        hide();
        return true;
    }
    m_queryRunning = true;
    const bool cancel = m_queryUnload(reason);
    m_queryRunning = false;
    return cancel;
}

void Form1::markUnloaded()
{
    m_unloaded = true;
    m_ticker->stop();
    m_tickerResting = false;
    emit Unloading();
}

bool Form1::Unload(int reason)
{
    if (m_unloaded)
        return true;
    if (queryUnloadCancels(reason))
        return false;
    markUnloaded();
    close();
    return true;
}

bool Form1::isUnloaded() const
{
    return m_unloaded;
}

// The program closes the window only through Unload(), so any other close
// is the user's (close box, system menu, Alt+F4). On X11 it arrives as a
// spontaneous event; Qt's Wayland plugin passes the compositor's request
// on as a close() from code.
void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded) {
        if (queryUnloadCancels(UserClose)) {
            event->ignore();
            return;
        }
        markUnloaded();
    }
    event->accept();
}

void Form1::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        const QRect screenArea = screen()->availableGeometry();
        move(screenArea.center() - rect().center());
    }
    QWidget::showEvent(event);
}

// Without a tray the window waits minimized; bringing it back from the
// taskbar is the user opening it, as a press on the tray icon is.
void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && isVisible())
            emit Restored();
    }
    QWidget::changeEvent(event);
}

QString Form1::fieldText(int index) const
{
    const QLineEdit *field = index >= 0 && index < kFieldCount ? m_propTB[index] : nullptr;
    return field ? field->text() : QString();
}

void Form1::setStatusText(const QString &text)
{
    m_statusDisplay->showMessage(text);
}

void Form1::showChart(const StatisticsResult &result, std::optional<double> projection)
{
    QList<::MyChart::Row> rows;
    for (const MonthRow &month : result.months)
        rows.append({month.label, month.value, result.limit});
    MyChart()->setRows(rows, projection);
    m_myChart->show();
    m_myChart->raise();
}

void Form1::setListing(const QString &listing)
{
    m_text1->setPlainText(listing);
}

