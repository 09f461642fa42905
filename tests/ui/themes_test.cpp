// The program under a dark palette and on a screen scaled by 2: tool bar glyphs and the texts
// the program colours itself follow the palette, pictures are drawn at the device pixel ratio
// and the first window fits the screen. Leaves mainwindow-dark.png and mainwindow-scale2.png.
// The whole program runs with QT_SCALE_FACTOR=2 (set before the application starts).

// Before any Qt header: the virtual controller has a member named like Qt's "emit" keyword.
#include "simulatedprogram.h"

#include "controls/dynamicbutton.h"
#include "controls/dynamicstatic.h"
#include "shell/toolbaricons.h"
#include "tuning/gdxview.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/legendentry.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

constexpr int ConnectMs = 20000;

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2D, 0x2D, 0x2D), text(0xEE, 0xEE, 0xEE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x6F, 0xC9));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

double distance(QColor a, QColor b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// Of the picture's visible pixels, the share that stands out from `background`.
double standingOut(const QImage& image, QColor background) {
    int visible = 0, standing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++visible;
            standing += distance(c, background) >= 100;
        }
    return visible == 0 ? 0.0 : double(standing) / visible;
}

// Pixels of `image` close to `colour`.
int pixelsNear(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += distance(image.pixelColor(x, y), colour) < 60;
    return n;
}

} // namespace

class ThemesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::setPalette(lightPalette_); }
    void cleanup() { QApplication::setPalette(lightPalette_); }

    // Every glyph stands out from the tool bar under either palette, at the screen's ratio.
    void toolBarGlyphsShowOnLightAndDark() {
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? darkPalette() : lightPalette_);
            const QColor bar = QApplication::palette().color(QPalette::Button);
            for (int g = 0; g <= static_cast<int>(ToolGlyph::ContextHelp); ++g) {
                const QIcon icon = toolBarIcon(static_cast<ToolGlyph>(g));
                const QPixmap pixmap = icon.pixmap(QSize(24, 24), 2.0);
                QCOMPARE(pixmap.size(), QSize(48, 48)); // drawn for the ratio, not scaled up
                const double share = standingOut(pixmap.toImage(), bar);
                QVERIFY2(share >= 0.3, qPrintable(QStringLiteral("glyph %1 %2: %3")
                                                      .arg(g)
                                                      .arg(dark ? "dark" : "light")
                                                      .arg(share)));
            }
        }
    }

    // The legend's names without a TextColor take the palette's text colour, as does a
    // TextColor that would vanish on the dark window; a readable TextColor stays.
    void legendTextsFollowThePalette() {
        QApplication::setPalette(darkPalette());
        ViewerTrace plain;
        plain.item.displayName = "Engine RPM";
        plain.colour = 0x0000FF;
        ViewerTrace coloured = plain;
        coloured.textColour = 0x00FF00; // green, 0x00BBGGRR
        coloured.textColourGiven = true;
        for (const auto& [trace, expected] : {std::pair{&plain, QColor(0xEE, 0xEE, 0xEE)},
                                              std::pair{&coloured, QColor(Qt::green)}}) {
            LegendEntry entry(0, *trace);
            entry.show();
            const QImage shot = entry.grab().toImage();
            QVERIFY2(pixelsNear(shot, expected) > 10, qPrintable(expected.name()));
        }
    }

    // The whole window under a dark palette, on a screen scaled by 2: the tuning picture at the
    // ratio, the graph controls' legend texts light, the first window inside the screen.
    void mainWindowDarkAndScaled() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QTemporaryDir dir;
        {
            // The size the window picks for itself fits the screen.
            SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")),
                               ControllerConnection::DefaultSimulator, 5, QSize());
            const QRect room = p.frame->screen()->availableGeometry();
            QVERIFY2(p.frame->width() <= room.width() && p.frame->height() <= room.height(),
                     qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                    .arg(p.frame->width())
                                    .arg(p.frame->height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? darkPalette() : lightPalette_);
            SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")));
            QVERIFY(QTest::qWaitFor([&] { return p.dashboardFilled(); }, ConnectMs));
            const QImage picture = p.frame->view()->render();
            QCOMPARE(picture.devicePixelRatio(), 2.0);
            QCOMPARE(picture.size(), p.frame->view()->size() * 2);
            if (dark) {
                int light = 0, labels = 0;
                for (CDynamicStatic* label : p.frame->findChildren<CDynamicStatic*>()) {
                    if (!label->ownerDraw() || !label->isVisible() || label->text().isEmpty())
                        continue;
                    ++labels;
                    light += pixelsNear(label->grab().toImage(), QColor(0xEE, 0xEE, 0xEE)) > 4;
                }
                // The unit above the plot is on the graph's white, not the window's dark.
                const int left = p.frame->view()->engine().ColumnToX(0) * 2;
                const QImage unit = picture.copy(left, 0, 160, CGDXView::UnitMarginTop * 2);
                QVERIFY(pixelsNear(unit, Qt::black) > 20);
                QVERIFY(labels > 4);
                QVERIFY2(
                    light * 2 > labels,
                    qPrintable(QStringLiteral("%1 of %2 legend labels").arg(light).arg(labels)));
            }
            QVERIFY(
                p.frame->grab().save(outputPath(dark ? QStringLiteral("mainwindow-dark.png")
                                                     : QStringLiteral("mainwindow-scale2.png"))));
        }
    }

private:
    QPalette lightPalette_ = QApplication::palette();
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    // Offscreen, a screen of 1600 x 1000 pixels: 800 x 500 at the scale.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = outputPath(QStringLiteral("offscreen-screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600,
                "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    ThemesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "themes_test.moc"
