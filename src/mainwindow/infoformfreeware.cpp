/*
 * The About dialog: the constructor lays out a fixed-size tool window from twip coordinates, then
 * load() places it on the screen and fills its caption and text. Date, screen and system name come
 * from the AboutEnvironment at call time, and links open through its ShellOpener. Each button
 * passes its index to onBtnClicked, and left clicks on the banner are caught by the event filter.
 * Closing always goes through, emits unloaded() and then deletes the window.
 */
#include "mainwindow/infoformfreeware.h"

#include "common/messageboxes.h"
#include "desktop/buildsettings.h"
#include "desktop/shellopen.h"
#include "mainwindow/boxpicture.h"
#include "programinfo/abouttext.h"
#include "mainwindow/pointer.h"
#include "programinfo/versiontext.h"
#include "mainwindow/wrappingbutton.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Every position and size is given in twips and divided by this with integer division, so
// remainders are dropped.
constexpr int kTwipsPerPixel = 15;

// Each value is divided on its own, e.g. (1140, 120, 8115, 5415) becomes (76, 8, 541, 361) pixels.
QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

QFont pixelFont(int pixelSize)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

QString forDisplay(QString text)
{
    // The label breaks lines only at line feeds.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// The lambdas read the clock, the screen and the system each time they are called; without a
// primary screen the geometry is an empty rect.
AboutEnvironment DesktopAboutEnvironment(ShellOpener &opener)
{
    AboutEnvironment environment;
    environment.opener = &opener;
    environment.today = [] { return QDate::currentDate(); };
    environment.screenGeometry = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    };
    environment.systemNameAndVersion = [] { return SystemNameAndVersion(); };
    return environment;
}

// Example: screen 1920 wide, window 639 wide: (1281 * 15) / 2 = 9607 twips, then 9607 / 15 = 640
// pixels from the screen's left edge.
void CenterOnScreen(QWidget &window, const QRect &screen)
{
    const QSize outer = window.frameGeometry().size();
    const int left = (screen.width() - outer.width()) * kTwipsPerPixel / 2;
    const int top = (screen.height() - outer.height()) * kTwipsPerPixel / 2;
    window.move(screen.topLeft() + QPoint(left / kTwipsPerPixel, top / kTwipsPerPixel));
}

InfoFormFreeware::InfoFormFreeware(const AboutEnvironment &environment)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , environment_(environment)
{
    // With this set, the unloaded() emitted by closeEvent is the last signal before deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window would not keep the program alive; this one may be the
    // last window of the program once the main window has been closed.
    setAttribute(Qt::WA_QuitOnClose);
    setObjectName(QStringLiteral("InfoFormFreeware"));
    // 626 by 424 pixels.
    setFixedSize(9390 / kTwipsPerPixel, 6360 / kTwipsPerPixel);
    setFont(pixelFont(11));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/about-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/about-32.png"), QSize(32, 32));
    setWindowIcon(icon);
    buildControls();
    load();
}

void InfoFormFreeware::buildControls()
{
    image1_ = buildBanner();

    label0_ = new QLabel(this);
    label0_->setObjectName(QStringLiteral("Label_0"));
    label0_->setGeometry(fromTwips(1140, 120, 8115, 5415));
    label0_->setFont(pixelFont(13));
    label0_->setTextFormat(Qt::PlainText);
    label0_->setWordWrap(true);
    label0_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label0_->setBackgroundRole(QPalette::Button);
    label0_->setAutoFillBackground(true);

    auto *line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    // The line runs from x 76 for (9300 - 1140) / 15 = 544 pixels and is always 2 pixels high.
    line1->setGeometry(1140 / kTwipsPerPixel, 5580 / kTwipsPerPixel, (9300 - 1140) / kTwipsPerPixel, 2);
    line1->setBackgroundRole(QPalette::WindowText);
    line1->setAutoFillBackground(true);

    const QString browserTip = QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel ");
    // These indexes (4, 0, 1, 3) are the ones onBtnClicked acts on.
    addButton(4, QStringLiteral("&Wer ist Zizozod?"), browserTip + kMakerAboutPage,
              fromTwips(1140, 5700, 1275, 555));
    addButton(0, QStringLiteral("&Mail an Zizozod schreiben"),
              QStringLiteral("... startet Ihr E-Mail-Programm f\u00fcr eine Nachricht an mich"),
              fromTwips(2490, 5700, 1575, 555));
    addButton(1, QStringLiteral("Die Startseite von &Zizozod \u00f6ffnen"),
              browserTip + kMakerHomePage, fromTwips(4140, 5700, 1695, 555));
    addButton(3, QStringLiteral("Fenster &schliessen"),
              QStringLiteral("... bringt Sie zur\u00fcck zum Programm"),
              fromTwips(8190, 5700, 1125, 555));
}

QLabel *InfoFormFreeware::buildBanner()
{
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(fromTwips(90, 120, 915, 6135));
    image->setFrameStyle(QFrame::Box | QFrame::Plain);
    image->setLineWidth(1);
    image->setScaledContents(true);
    image->setPixmap(PictureForBox(QStringLiteral(":/banner-upright.jpg"), *image));
    image->setCursor(BannerPointer());
    image->setToolTip(kBannerToolTip);
    // Lets eventFilter see the banner's mouse releases.
    image->installEventFilter(this);
    return image;
}

void InfoFormFreeware::addButton(int index, const QString &caption, const QString &toolTip,
                                 const QRect &geometry)
{
    // Created in tab order: 4, 0, 1, 3.
    auto *button = new WrappingButton(caption, this);
    button->setObjectName(QStringLiteral("Btn_%1").arg(index));
    button->setGeometry(geometry);
    button->setToolTip(toolTip);
    connect(button, &QPushButton::clicked, this, [this, index] { onBtnClicked(index); });
    // The first button created gets the focus, so the dialog opens on it.
    if (index == 4)
        button->setFocus();
}

void InfoFormFreeware::load()
{
    const QRect screen = environment_.screenGeometry();
    // A screen of 640 by 480 or less, including exactly 640 wide, puts the window at its top-left
    // corner instead of centring it.
    if (screen.height() <= 480 || screen.width() <= 640)
        move(screen.topLeft());
    else
        CenterOnScreen(*this, screen);
    setWindowTitle(QStringLiteral("Info \u00fcber ") + kProgramTitle);
    // aboutText_ keeps the CR-separated form that aboutText() returns; only the label gets line
    // feeds.
    aboutText_ = AboutText(environment_.today());
    label0_->setText(forDisplay(aboutText_));
}

void InfoFormFreeware::onBtnClicked(int index)
{
    switch (index) {
    case 0:
        ShellOpen(*environment_.opener, SupportMailTarget(environment_.systemNameAndVersion()), 0);
        break;
    case 1:
        OpenMakerHomePage(*environment_.opener);
        break;
    case 3:
        close();
        break;
    case 4:
        ShellOpen(*environment_.opener, kMakerAboutPage, 0);
        break;
    // Any other index, such as 2, does nothing.
    default:
        break;
    }
}

void InfoFormFreeware::closeEvent(QCloseEvent *event)
{
    // The close is never refused.
    event->accept();
    emit unloaded();
}

bool InfoFormFreeware::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == image1_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release counts only inside the banner, so pressing and dragging off it opens
        // nothing; the event is then passed on, not consumed.
        if (mouse->button() == Qt::LeftButton && image1_->rect().contains(mouse->position().toPoint()))
            OpenMakerHomePage(*environment_.opener);
    }
    return QWidget::eventFilter(watched, event);
}
