// The Tuning Help Viewer offscreen: the help files from word processors and the delivered help
// pages laid out with their text formats, lists, tables and pictures; damaged files shown as
// far as they are readable; the window's Done button, resizing, mouse and keyboard. Screenshots
// go to <build>/test-output/ui/.

#include "help/helpdialog.h"
#include "help/rtftextdocument.h"
#include "modalwatch.h"
#include "support/recordingnotifier.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <memory>

namespace {

const QString FixtureDir = QStringLiteral(TORQUILL_SOURCE_DIR "/tests/fixtures/rtf");
const QString DataDir = QStringLiteral(TORQUILL_SOURCE_DIR "/data");
const QString PictureDir = QStringLiteral(TORQUILL_SOURCE_DIR "/data/sources/help");

// The result of mkpath is not looked at here: a directory that cannot be made shows up as a failed
// save in the caller.
QString outputPath(const QString& name) {
    const QString dir = QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Size and pixels are kept apart because they come from different places: the size from the
// character format that the layout uses, the image from the document's resources.
struct ShownPicture {
    QSize size; // as laid out
    QImage image;
};

// Every picture of a document, in order.
QList<ShownPicture> pictures(QTextDocument& doc) {
    QList<ShownPicture> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat image = f.toImageFormat();
            // The format's name is the key to the picture among the document's resources. A name
            // without a usable resource gives a null image, which then fails the comparison of the
            // pixels.
            out.push_back(
                {QSize(qRound(image.width()), qRound(image.height())),
                 doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>()});
        }
    return out;
}

// The format of the first fragment whose text is `text`; invalid when there is none.
QTextCharFormat formatOf(QTextDocument& doc, const QString& text) {
    // A fragment ends where the format changes, so the text has to be a whole run, blanks
    // included. In "The shift curves set..." with "shift curves" in bold, the run before is "The "
    // with its blank; "The" would not match it.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
    return {};
}

QTextBlock blockStarting(QTextDocument& doc, const QString& text) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(text))
            return b;
    return {};
}

QList<QTextTable*> tables(QTextDocument& doc) {
    QList<QTextTable*> out;
    // Takes the direct children of the root frame, so a table inside a cell of another table is
    // not counted.
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            out << table;
    return out;
}

QStringList tableRows(QTextTable* table) {
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) {
            QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
            cursor.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
            cells << cursor.selectedText();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Texts of the list items of each list, in order, with the list's style.
QStringList listItems(QTextDocument& doc) {
    QStringList out;
    // Items of nested lists come in document order among the others. The style is written as its
    // number: ListDisc is -1, so a bulleted item reads "-1 Use Shift...".
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (QTextList* list = b.textList())
            out << QStringLiteral("%1 %2").arg(int(list->format().style())).arg(b.text());
    return out;
}

// QVERIFY returns from this helper and not from the test: a failure is recorded, but the caller
// goes on. The file is closed, and so flushed, on return, before the caller has it read.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills a table for its
// namesake, which runs once per row and fetches the columns by name. The tests share no members:
// each makes its own document or viewer.
class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    void wordProcessorFilesRender_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qreal>("headingPoints");
        QTest::newRow("writer") << QStringLiteral("writer-help-with-pictures.rtf") << 24.0;
        QTest::newRow("converter") << QStringLiteral("converter-help-with-pictures.rtf") << 18.0;
    }
    void wordProcessorFilesRender() {
        QFETCH(QString, file);
        QFETCH(qreal, headingPoints);
        bool complete = false;
        std::unique_ptr<QTextDocument> doc(
            ReadRtfTextDocument(readAll(FixtureDir + QLatin1Char('/') + file), nullptr, &complete));
        QVERIFY(complete);

        const QTextCharFormat heading = formatOf(*doc, QStringLiteral("Adjusting Shift Points"));
        QCOMPARE(heading.fontWeight(), int(QFont::Bold));
        QCOMPARE(heading.fontPointSize(), headingPoints);
        // These words are runs of their own amid plain text, so finding them also proves that
        // bold, italic and underline begin and end at the right characters.
        QCOMPARE(formatOf(*doc, QStringLiteral("shift curves")).fontWeight(), int(QFont::Bold));
        QVERIFY(formatOf(*doc, QStringLiteral("throttle position")).fontItalic());
        QVERIFY(formatOf(*doc, QStringLiteral("1-2 curve")).fontUnderline());
        QCOMPARE(formatOf(*doc, QStringLiteral("The ")).fontPointSize(), 12.0);

        const QString disc = QString::number(int(QTextListFormat::ListDisc));
        QCOMPARE(
            listItems(*doc),
            (QStringList{
                disc + QStringLiteral(" Keep the 1-2 curve below the 2-3 curve at "
                                      "every throttle position."),
                disc + QStringLiteral(" Use Shift + arrow keys to move a point by five steps.")}));
        // The count comes first, because a failed QCOMPARE leaves the test before [0] reads from
        // an empty list.
        QCOMPARE(tables(*doc).size(), 1);
        QCOMPARE(tableRows(tables(*doc)[0]), (QStringList{"Gear|Ratio", "1st|3.06", "2nd|1.63"}));
        QVERIFY(blockStarting(*doc, QStringLiteral("Always verify the calibration on a test "
                                                   "drive \u2013 fluid at 80 \u00B0C."))
                    .isValid());

        const QList<ShownPicture> shown = pictures(*doc);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].size, QSize(320, 160));
        // QImage's == treats images in different pixel formats as unequal even when they look
        // alike, so both sides are brought to ARGB32 first.
        QCOMPARE(shown[0].image.convertToFormat(QImage::Format_ARGB32),
                 QImage(FixtureDir + QStringLiteral("/shift12.png"))
                     .convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(shown[1].size, QSize(200, 120));
        QCOMPARE(shown[1].image, QImage(FixtureDir + QStringLiteral("/solenoid.jpg")));
    }

    void writerWarningIsRedAndCentred() {
        std::unique_ptr<QTextDocument> doc(ReadRtfTextDocument(
            readAll(FixtureDir + QStringLiteral("/writer-help-with-pictures.rtf"))));
        const QTextBlock warning = blockStarting(*doc, QStringLiteral("Always verify"));
        QVERIFY(warning.isValid());
        QCOMPARE(warning.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(warning.begin().fragment().charFormat().foreground().color(), QColor(192, 0, 0));
        QCOMPARE(warning.begin().fragment().charFormat().fontFamilies().toStringList(),
                 QStringList{QStringLiteral("DejaVu Serif")});
    }

    void deliveredHelpPagesRender_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("size");
        // Expected counts: paragraphs that belong to a list, nested levels included, and rows
        // summed over the tables of the page, header rows included. A 0 stands for a page without
        // tables.
        QTest::addColumn<int>("listItems");
        QTest::addColumn<int>("tableRows");
        QTest::newRow("AdaptiveLearning")
            << "Help_AdaptiveLearning.rtf"
            << "Six-speed: clutch-to-clutch shifts and adaptive learning"
            << "adaptive.png" << QSize(420, 240) << 7 << 0;
        QTest::newRow("ConverterClutch") << "Help_ConverterClutch.rtf"
                                         << "Torque converter clutch"
                                         << "tcc_curves.png" << QSize(420, 260) << 7 << 0;
        QTest::newRow("ShiftTuning") << "Help_ShiftTuning.rtf"
                                     << "Tuning the shift curves"
                                     << "shift_curves.png" << QSize(420, 260) << 8 << 4;
        QTest::newRow("Simulator") << "Help_Simulator.rtf"
                                   << "Using the Transmission Simulator"
                                   << "simulator.png" << QSize(440, 260) << 5 << 5;
        QTest::newRow("Speedometer") << "Help_Speedometer.rtf"
                                     << "Speedometer and road speed"
                                     << "speedometer.png" << QSize(420, 180) << 3 << 3;
        QTest::newRow("TransmissionType") << "Help_TransmissionType.rtf"
                                          << "Transmission types of the TCU-4"
                                          << "transmissions.png" << QSize(490, 150) << 2 << 6;
    }
    void deliveredHelpPagesRender() {
        QFETCH(QString, file);
        QFETCH(QString, heading);
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        QFETCH(int, listItems);
        QFETCH(int, tableRows);
        bool complete = false;
        std::unique_ptr<QTextDocument> doc(
            ReadRtfTextDocument(readAll(DataDir + QLatin1Char('/') + file), nullptr, &complete));
        QVERIFY(complete);
        QCOMPARE(doc->begin().text(), heading);
        const QTextCharFormat h = doc->begin().begin().fragment().charFormat();
        QCOMPARE(h.fontWeight(), int(QFont::Bold));
        QCOMPARE(h.fontPointSize(), 16.0);
        // A format without a colour also gives black, so another colour proves that the heading's
        // own was read.
        QVERIFY(h.foreground().color() != QColor(Qt::black));

        const QList<ShownPicture> shown = pictures(*doc);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].size, size);
        QCOMPARE(
            shown[0].image.convertToFormat(QImage::Format_ARGB32),
            QImage(PictureDir + QLatin1Char('/') + picture).convertToFormat(QImage::Format_ARGB32));

        int items = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            items += b.textList() != nullptr ? 1 : 0;
        QCOMPARE(items, listItems);
        int rows = 0;
        for (QTextTable* t : tables(*doc))
            rows += t->rows();
        QCOMPARE(rows, tableRows);
    }

    void numberedListsAndNestedLevels() {
        // In the list table level 0 is decimal (\levelnfc0) and level 1 a bullet (\levelnfc23).
        // The text names \ls1, which the override table leads to list 7. \ilvl1 puts "inner" on
        // the second level, and the last \pard takes "after" out of the list.
        std::unique_ptr<QTextDocument> doc(ReadRtfTextDocument(
            R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0}{\listlevel\levelnfc23}\listid7}})"
            R"({\*\listoverridetable{\listoverride\listid7\ls1}})"
            R"(\pard\ls1 one\par\pard\ls1\ilvl1 inner\par\pard\ls1 two\par\pard after\par})"));
        const QTextBlock one = blockStarting(*doc, QStringLiteral("one"));
        const QTextBlock inner = blockStarting(*doc, QStringLiteral("inner"));
        const QTextBlock two = blockStarting(*doc, QStringLiteral("two"));
        QVERIFY(one.textList() != nullptr);
        // The nested item must not split the outer list: "one" and "two" belong to the same
        // QTextList, so the numbering goes on and "two" gets "2." instead of starting again at
        // "1.".
        QCOMPARE(one.textList(), two.textList());
        QCOMPARE(one.textList()->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(one.textList()->itemText(two), QStringLiteral("2."));
        QVERIFY(inner.textList() != one.textList());
        // A bullet on the second level comes out as a circle. Indents count from 1 while \ilvl
        // counts from 0, so \ilvl1 gives 2.
        QCOMPARE(inner.textList()->format().style(), QTextListFormat::ListCircle);
        QCOMPARE(inner.textList()->format().indent(), 2);
        QCOMPARE(blockStarting(*doc, QStringLiteral("after")).textList(), nullptr);
    }

    void metafilesAndBrokenPicturesShowAsPlaceholders_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QSize>("size");
        // Goal sizes are in twips, 15 to a pixel at 96 dpi: 2880 / 15 = 192 and 1440 / 15 = 96.
        // The extent of 5080 x 2540 in 0.01 mm is the same 2 x 1 inches.
        QTest::newRow("metafile, goal size")
            << QByteArray(
                   R"({\rtf1{\pict\wmetafile8\picw5080\pich2540\picwgoal2880\pichgoal1440 0100090000}})")
            << QSize(192, 96);
        // Without a goal size the extent counts: 2540 hundredths of a millimetre are one inch, 96
        // pixels, and 1270 are half of it, 48.
        QTest::newRow("metafile, 0.01 mm")
            << QByteArray(R"({\rtf1{\pict\emfblip\picw2540\pich1270 01}})") << QSize(96, 48);
        // For a bitmap \picw and \pich are pixels, so the placeholder takes them as they stand.
        QTest::newRow("PNG that does not decode")
            << QByteArray(R"({\rtf1{\pict\pngblip\picw30\pich20 89504e47}})") << QSize(30, 20);
        // The header claims a huge picture, and no \picw or \pich gives another size, so the
        // placeholder falls back to 32 x 32.
        QTest::newRow("huge PNG header")
            << QByteArray("{\\rtf1{\\pict\\pngblip 89504e470d0a1a0a0000000d494844520000ffff0000ffff"
                          "0806000000}}")
            << QSize(32, 32);
        // Both limits at once: the width is cut to 2000, and the height of 1, which is 96 / 2540 =
        // 0.04 pixel, is raised to 1 so that the picture does not vanish.
        QTest::newRow("huge extent")
            << QByteArray(R"({\rtf1{\pict\wmetafile8\picw2147483647\pich1}})") << QSize(2000, 1);
    }
    void metafilesAndBrokenPicturesShowAsPlaceholders() {
        QFETCH(QByteArray, rtf);
        QFETCH(QSize, size);
        std::unique_ptr<QTextDocument> doc(ReadRtfTextDocument(rtf));
        const QList<ShownPicture> shown = pictures(*doc);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].size, size);
        QCOMPARE(shown[0].image.size(), size);
        // The middle of the top row lies on the grey edge of the placeholder. Row 0 exists even in
        // the picture that is one pixel high.
        QCOMPARE(shown[0].image.pixelColor(size.width() / 2, 0), QColor(0x99, 0x99, 0x99));
    }

    void dibPicturesAreDecoded() {
        // 2 x 1 pixels, 24 bits, bottom-up rows padded to 4 bytes: blue, red.
        QByteArray dib(40, '\0');
        // The header of 40 bytes stands without the file header of a .bmp. Its fields are
        // little-endian, so setting the low byte is enough for values below 256. Offset 0 holds
        // the header's size, 4 the width, 8 the height, 12 the planes and 14 the bits per pixel.
        dib[0] = 40;
        dib[4] = 2;
        dib[8] = 1;
        dib[12] = 1;
        dib[14] = 24;
        // Colours are stored as blue, green, red: ff0000 is blue and 0000ff red. Two pixels take 6
        // bytes, and two zero bytes fill the row up to 8.
        dib += QByteArray::fromHex("ff00000000ff0000");
        const QByteArray rtf = "{\\rtf1{\\pict\\dibitmap0\\picw2\\pich1 " + dib.toHex() + "}}";
        std::unique_ptr<QTextDocument> doc(ReadRtfTextDocument(rtf));
        const QList<ShownPicture> shown = pictures(*doc);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].size, QSize(2, 1));
        QCOMPARE(shown[0].image.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(shown[0].image.pixelColor(1, 0), QColor(Qt::red));
    }

    void damagedFilesShowWhatIsReadable_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("shown");
        // Neither group is closed. The end of the file ends them, and the text read up to there
        // stays.
        QTest::newRow("unbalanced braces")
            << QByteArray(R"({\rtf1 {\b first\par second)") << QStringLiteral("first\nsecond");
        // \bin announces 2147483647 bytes where 4 follow; a reader that set that much memory aside
        // beforehand could fail here. The picture still takes its place in the text, as U+FFFC.
        QTest::newRow("2 GB picture length")
            << QByteArray("{\\rtf1 before{\\pict\\pngblip\\bin2147483647 \x89PNG")
            << QStringLiteral("before\uFFFC");
        // A reader that calls itself for each group could run out of stack at 200000 levels. The
        // expected text ends before "deep": what lies that far down is given up, what came before
        // is kept.
        QTest::newRow("deep nesting")
            << QByteArray("{\\rtf1 top ") + QByteArray(200000, '{') + "deep"
            << QStringLiteral("top ");
        // Values at the edge of int can overflow when they are scaled or added. The paint at the
        // end of the test puts them through the layout as well.
        QTest::newRow("huge sizes")
            << QByteArray(R"({\rtf1\fs2147483647\li2147483647\fi-2147483647\sb2147483647 big})")
            << QStringLiteral("big");
        const QByteArray writer =
            readAll(FixtureDir + QStringLiteral("/writer-help-with-pictures.rtf"));
        // Keeps 3001 bytes counted from the start of the keyword, which ends the file inside the
        // picture's data. The text before it and a character for the picture remain.
        QTest::newRow("file cut in a picture")
            << writer.left(writer.indexOf("pngblip") + 3001)
            << QStringLiteral("Adjusting Shift Points\nThe shift curves set the vehicle speed at "
                              "which each upshift happens for a given throttle position. Drag a "
                              "point up to shift later, down to shift earlier.\n\uFFFC");
    }
    void damagedFilesShowWhatIsReadable() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Help_Damaged.rtf"));
        writeFile(path, rtf);
        // Goes through a file and the viewer and not the reader alone, since damage must not lead
        // to a message either: the notifier has to stay empty.
        RecordingNotifier notifier;
        CHelpDialog viewer(notifier);
        QVERIFY(viewer.ShowHelpFile(path));
        QCOMPARE(viewer.textView()->toPlainText(), shown);
        QVERIFY(notifier.messages.empty());
        viewer.textView()->viewport()->repaint(); // lays out and paints what was read
    }

    void viewerWindowShowsReplacesAndKeepsItsFile() {
        RecordingNotifier notifier;
        CHelpDialog viewer(notifier);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Tuning Help Viewer"));
        QVERIFY(viewer.isHidden());
        QVERIFY(!viewer.isModal());
        QCOMPARE(viewer.doneButton()->text(), QStringLiteral("Done"));
        QVERIFY(viewer.doneButton()->isDefault());
        QVERIFY(viewer.textView()->isReadOnly());

        QVERIFY(viewer.ShowHelpFile(DataDir + QStringLiteral("/Help_Speedometer.rtf")));
        QVERIFY(viewer.isVisible());
        QVERIFY(viewer.textView()->toPlainText().startsWith(
            QStringLiteral("Speedometer and road speed")));
        const QPoint where = viewer.pos();

        // A second file replaces the first; the window stays where it is.
        QVERIFY(viewer.ShowHelpFile(DataDir + QStringLiteral("/Help_Simulator.rtf")));
        QCOMPARE(viewer.pos(), where);
        QVERIFY(viewer.textView()->toPlainText().startsWith(
            QStringLiteral("Using the Transmission Simulator")));
        QCOMPARE(viewer.fileName(), DataDir + QStringLiteral("/Help_Simulator.rtf"));

        // Done hides the viewer; it keeps its file.
        viewer.doneButton()->click();
        QVERIFY(viewer.isHidden());
        QVERIFY(viewer.textView()->toPlainText().startsWith(
            QStringLiteral("Using the Transmission Simulator")));

        // A missing file is reported; the viewer shows and keeps the last file.
        const QString missing = DataDir + QStringLiteral("/Help_Missing.rtf");
        // ShowHelpFile brings the window up even when it returns false: Done had hidden it before,
        // and it is visible again after the call.
        QVERIFY(!viewer.ShowHelpFile(missing));
        QVERIFY(viewer.isVisible());
        QCOMPARE(notifier.messages.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(notifier.messages[0].text),
                 QDir::toNativeSeparators(missing) + QStringLiteral(" was not found."));
        QCOMPARE(notifier.messages[0].icon, MessageIcon::Warning);
        QVERIFY(viewer.textView()->toPlainText().startsWith(
            QStringLiteral("Using the Transmission Simulator")));
        // The viewer lives on the stack, so closing may hide it but must not delete it.
        viewer.close();
        QVERIFY(viewer.isHidden());
    }

    // Help asked for from a modal dialog (the wizard's help buttons): the viewer is a window
    // of that dialog, so a click reaches its Done button; it goes back to its owner when the
    // dialog closes and is not deleted with it.
    void viewerOpenedFromAModalDialogIsUsable() {
        RecordingNotifier notifier;
        QWidget owner;
        auto* viewer = new CHelpDialog(notifier, &owner);
        // The owner deletes the viewer as its child. The QPointer turns null if something deletes
        // it sooner, which the raw pointer would not show.
        QPointer<CHelpDialog> alive(viewer);
        auto dialog = std::make_unique<QDialog>(&owner);
        dialog->resize(300, 200);
        ModalWatch watch;
        bool doneWorked = false;
        // The script runs inside exec(), which returns only after the dialog closes, so it has to
        // be set beforehand and ends by closing the dialog. doneWorked carries the result out to
        // the test.
        watch.script([&](QWidget* modal) {
            QVERIFY(viewer->ShowHelpFile(DataDir + QStringLiteral("/Help_Simulator.rtf")));
            // While a modal dialog is open, windows that are not its children get no input from
            // the user, so the viewer has to become a child of the dialog for Done to work.
            QCOMPARE(viewer->parentWidget(), modal);
            QVERIFY(QTest::qWaitForWindowExposed(viewer));
            QTest::mouseClick(viewer->doneButton(), Qt::LeftButton);
            doneWorked = viewer->isHidden();
            QVERIFY(viewer->ShowHelpFile(DataDir + QStringLiteral("/Help_Speedometer.rtf")));
            modal->close();
        });
        dialog->exec();
        QVERIFY(doneWorked);
        dialog.reset();
        // Checked before the viewer is used again: as a child of the dialog it would have been
        // deleted by reset(), and the raw pointer would dangle.
        QVERIFY(!alive.isNull());
        QCOMPARE(viewer->parentWidget(), &owner);
        // QWidget::setParent hides a widget, so after the return to its owner the viewer has to be
        // shown again.
        QVERIFY(viewer->isVisible()); // still open beside the main window
        QVERIFY(watch.unexpected.isEmpty());
    }

    void resizingKeepsTheMarginsAndCentresDone() {
        RecordingNotifier notifier;
        CHelpDialog viewer(notifier);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // QRect::right() is the last column inside the rectangle, left + width - 1, hence the
        // extra 1: in a window 500 wide with a text at 10 and 480 wide, right() is 489 and the
        // margin 500 - 489 - 1 = 10. bottom() works alike.
        auto margins = [&] {
            const QRect text = viewer.textView()->geometry();
            return QMargins(text.left(), text.top(), viewer.width() - text.right() - 1,
                            viewer.height() - text.bottom() - 1);
        };
        // First the distance from the window's lower edge to the button's top, which resizing must
        // not change; then how far its centre is from that of the window.
        auto doneOffset = [&] {
            const QRect done = viewer.doneButton()->geometry();
            return std::pair{viewer.height() - done.top(), done.center().x() - viewer.width() / 2};
        };
        const QMargins before = margins();
        const auto offset = doneOffset();
        const QSize doneSize = viewer.doneButton()->size();
        // Integer halves can differ by one: a button 80 wide at x 210 in a window 500 wide has its
        // centre at 249, not 250.
        QVERIFY(std::abs(offset.second) <= 1);
        for (const QSize size : {QSize(500, 360), QSize(1000, 700)}) {
            viewer.resize(size);
            // The window system may apply the new size later, so this waits before the geometry is
            // compared.
            QTRY_COMPARE(viewer.size(), size);
            QCOMPARE(margins(), before);
            QCOMPARE(doneOffset().first, offset.first);
            QVERIFY(std::abs(doneOffset().second) <= 1);
            QCOMPARE(viewer.doneButton()->size(), doneSize);
        }
    }

    void mouseDoesNotSelectButKeysScroll() {
        RecordingNotifier notifier;
        CHelpDialog viewer(notifier);
        viewer.resize(500, 300);
        QVERIFY(viewer.ShowHelpFile(DataDir + QStringLiteral("/Help_ShiftTuning.rtf")));
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QWidget* area = viewer.textView()->viewport();
        // A drag and a double click would select text in an ordinary text view. Mouse events of a
        // scroll area arrive at its viewport, so they are sent there, while keys go to the view
        // itself.
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(area, QPoint(200, 120));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(200, 120));
        QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(40, 20));
        QVERIFY(!viewer.textView()->textCursor().hasSelection());
        QCOMPARE(viewer.textView()->contextMenuPolicy(), Qt::NoContextMenu);

        QScrollBar* bar = viewer.textView()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(viewer.textView(), Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
    }

    void screenshots() {
        RecordingNotifier notifier;
        CHelpDialog viewer(notifier);
        QVERIFY(viewer.ShowHelpFile(DataDir + QStringLiteral("/Help_ShiftTuning.rtf")));
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("helpviewer.png"))));
        // Set before the second file is shown: the size has to outlast the change of file.
        viewer.resize(720, 900);
        QVERIFY(viewer.ShowHelpFile(FixtureDir + QStringLiteral("/writer-help-with-pictures.rtf")));
        QTRY_COMPARE(viewer.size(), QSize(720, 900));
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("helpviewer-writer.png"))));
    }
};

QTEST_MAIN(HelpViewerTest)
#include "helpviewer_test.moc"
