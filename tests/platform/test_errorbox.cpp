/*
 * Checks the wording of the error box and that an exception thrown inside `Application::guard`
 * ends there. The guard test swaps `errorPresenter`, a static hook, for a lambda that collects the
 * text, so no box waits for a click. The collected text has its final stop, which shows that guard
 * passes messages through the same rule as `errorBoxText`.
 */
#include "platform/Application.h"
#include "platform/Errors.h"

#include <QTest>

class TestErrorBox : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A stop is added when the last character's code is above that of '.', 46: 't' is 116 and
        // gets one, ',' is 44 and doesn't, '/' is 47 and does.
        QTest::newRow("letter gets a stop") << "Printer selected is not valid" << "Printer selected is not valid.";
        QTest::newRow("stop kept") << "Done." << "Done.";
        QTest::newRow("digit gets a stop") << "Error 5" << "Error 5.";
        QTest::newRow("comma is below the stop") << "Wait," << "Wait,";
        QTest::newRow("blank is below the stop") << "Trailing " << "Trailing ";
        QTest::newRow("bang is below the stop") << "Stop!" << "Stop!";
        QTest::newRow("slash is above the stop") << "a/b/" << "a/b/.";
        // There is no last character to compare here.
        QTest::newRow("empty stays empty") << "" << "";
    }
    void text()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::errorBoxText(message), shown);
    }

    // A handler that throws ends; the box shows the message; the caller goes
    // on, and the next handler runs as usual.
    void guardShowsAndGoesOn()
    {
        QStringList shown;
        Application::errorPresenter = [&](const QString &t) { shown << t; };
        bool escaped = false, nextRan = false;
        try {
            Application::guard([] { throw QuorvelError(QStringLiteral("There is no default printer currently selected")); });
            Application::guard([&] { nextRan = true; });
        } catch (...) {
            escaped = true;
        }
        QVERIFY(!escaped);
        QVERIFY(nextRan);
        QCOMPARE(shown, QStringList{QStringLiteral("There is no default printer currently selected.")});
        // The lambda refers to the local `shown`, which is gone once this slot returns.
        Application::errorPresenter = nullptr;
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestErrorBox t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_errorbox.moc"
