// The main window at the scale a desktop sets (QT_SCREEN_SCALE_FACTORS, run
// by CTest at 1.25, 1.5 and 2): the frames of the boxes are drawn whole.
#include <QtTest>
#include <memory>

#include "GuiTestSupport.h"
#include "ui/Unit1.h"

using testing_support::RunFolder;

namespace {

// The device pixels of a widget's outer frame edges in a picture of its
// window, and how many of them are drawn darker than the window's colour.
struct Edge {
    QString name;
    int drawn = 0;
    int length = 0;
};

// One device pixel in from each side of the widget's area, along the middle
// of the edge (corners may be rounded), the two outermost rows or columns:
// a frame line at a fractional scale lands on one of them.
QList<Edge> FrameEdges(const QImage& window, const QWidget* widget, const QWidget* top) {
    const qreal scale = window.devicePixelRatio();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    const int left = qRound(at.x() * scale);
    const int topY = qRound(at.y() * scale);
    const int right = qRound((at.x() + widget->width()) * scale) - 1;
    const int bottom = qRound((at.y() + widget->height()) * scale) - 1;
    const int background = qGray(widget->palette().color(QPalette::Window).rgb());
    auto dark = [&](int x, int y) { return qGray(window.pixel(x, y)) < background - 16; };
    auto column = [&](const QString& name, int x, int step) {
        Edge edge{name};
        for (int y = topY + (bottom - topY) / 5; y <= bottom - (bottom - topY) / 5; ++y) {
            ++edge.length;
            edge.drawn += dark(x, y) || dark(x + step, y) ? 1 : 0;
        }
        return edge;
    };
    auto row = [&](const QString& name, int y, int step) {
        Edge edge{name};
        for (int x = left + (right - left) / 5; x <= right - (right - left) / 5; ++x) {
            ++edge.length;
            edge.drawn += dark(x, y) || dark(x, y + step) ? 1 : 0;
        }
        return edge;
    };
    return {column(QStringLiteral("left"), left, 1), column(QStringLiteral("right"), right, -1),
            row(QStringLiteral("top"), topY, 1), row(QStringLiteral("bottom"), bottom, -1)};
}

}  // namespace

class ScaledLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void framedBoxes_areDrawnWhole_data();
    void framedBoxes_areDrawnWhole();
};

void ScaledLayoutTest::framedBoxes_areDrawnWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("result");
    for (const char* name : {"Memo1", "Edit1", "ComboBox1", "Button1", "Button2"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow((QByteArray(name) + " with a result").constData())
            << QString::fromLatin1(name) << true;
    }
}

void ScaledLayoutTest::framedBoxes_areDrawnWhole() {
    QFETCH(QString, name);
    QFETCH(bool, result);

    RunFolder folder;
    folder.WriteList(gui_testing::SmallList());
    TForm1 form;
    gui_testing::ShowActive(&form);
    if (result) {
        form.RadioButton2->click();
        QTest::keyClicks(form.Edit1, QStringLiteral("0600000"));
        form.Button1->click();
        form.Memo1->setPlainText(form.Memo1->toPlainText().repeated(12));
    }
    const QImage picture = form.grab().toImage();
    const auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    for (const Edge& edge : FrameEdges(picture, widget, &form)) {
        QVERIFY2(edge.drawn == edge.length,
                 qPrintable(QStringLiteral("scale %1: %2 of the %3 edge's %4 pixels drawn")
                                .arg(picture.devicePixelRatio())
                                .arg(edge.drawn)
                                .arg(edge.name)
                                .arg(edge.length)));
    }
}

QTEST_MAIN(ScaledLayoutTest)
#include "ScaledLayoutTest.moc"
