// The marketplace's state: how catalogue values show, the list models' updates by id, the snack-bar
// queue, and the controller's failure path (a file that is not an archive) and its queueing.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/mcp_installer_service.h"
#include "features/marketplace/presentation/marketplace_models.h"
#include "features/marketplace/presentation/mcp_controller.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "features/marketplace/presentation/marketplace_state.h"
#include "core/services/service_locator.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// The name is derived from the id, so two packages made with the same id and rating hold the same
// three values. The list update test relies on this: a second package("c") has nothing in it that
// differs from the first.
MarketplacePackage package(const QString& id, double rating = 0)
{
    MarketplacePackage p;
    p.id = id;
    p.name = id.toUpper();
    p.rating = rating;
    return p;
}

}  // namespace

// Each slot builds the object it tests as a local, so no state passes from one slot to the next;
// only the console setting of the shared logger is made once for all. Slots ending in _data fill
// the table from which the slot of the same name runs once per row.
class TestMarketplaceState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void ratingText_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        // A whole rating keeps one decimal, so the text is not shortened to "4".
        QTest::newRow("whole") << 4.0 << "4.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("half") << 4.5 << "4.5";
        QTest::newRow("shortest") << 4.25 << "4.25";
        // The expected text has the sixteen digits that a double needs here to read back as the
        // same value; rounding to a fixed number of decimals would fail this row and the 4.25 one.
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
    }
    void ratingText()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QCOMPARE(marketplace_text::rating(rating), text);
    }

    void iconUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://cdn.example.com/icon.png" << "https://cdn.example.com/icon.png";
        QTest::newRow("http") << "http://127.0.0.1:8080/i.png" << "http://127.0.0.1:8080/i.png";
        // From here on the addresses are ones that a catalogue entry must not get shown: local
        // files, built-in resources, inline data and paths without a scheme. The two rows above
        // must come back unchanged.
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("qrc") << "qrc:/assets/icons/ms-icon-310x310.png" << "";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << "";
        QTest::newRow("relative") << "icon.png" << "";
    }
    void iconUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(marketplace_text::iconUrl(url), shown);
        // An entry without an icon has no value at all. The check doesn't depend on the row, so it
        // is repeated with each of them.
        QCOMPARE(marketplace_text::iconUrl(std::nullopt), QString());
    }

    // Rows that stay keep their place; the model stays consistent through removals and insertions.
    void packageModelUpdatesById()
    {
        MarketplacePackageModel model;
        // The tester is attached before the first fill, so it checks the signals and row counts of
        // that fill too. It is declared after the model and so is destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPackages({package("a"), package("b"), package("c")});
        // The spies are made after the first fill, so the counts below come from the second call
        // alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // From a, b, c to a, c, d: b gives the one removal, d the one insertion, and a the one
        // change because its rating goes from 0 to 4. Row c is equal to what it was, so it must
        // not be announced as changed.
        model.setPackages({package("a", 4), package("c"), package("d")});
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.data(model.index(row), MarketplacePackageModel::PackageIdRole).toString();
        QCOMPARE(ids, (QStringList{"a", "c", "d"}));
        QCOMPARE(model.data(model.index(0), MarketplacePackageModel::RatingTextRole).toString(), QStringLiteral("4.0"));
        // A new order resets.
        model.setPackages({package("d"), package("a")});
        // The model held a, c, d, and in the new list d comes before a. The rows that stay have
        // swapped places, which removals and insertions of the other rows can't express, so one
        // reset is expected.
        QCOMPARE(resets.count(), 1);
    }

    void snackBarsFollowEachOther()
    {
        SnackBarQueue queue;
        QSignalSpy shown(&queue, &SnackBarQueue::showRequested);
        // Both messages are queued at once, but only the first may be requested straight away; the
        // second has to wait for the first one's 150 ms.
        queue.enqueue(QStringLiteral("Operation successful"), false, 150);
        queue.enqueue(QStringLiteral("Installation started..."), false, 150);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Operation successful"));
        // The wait is shorter than the first message's time, so the second must still be held
        // back. The later check polls instead of waiting a fixed time, which keeps a slow machine
        // from failing it.
        QTest::qWait(100);
        QCOMPARE(shown.count(), 1);
        QTRY_COMPARE(shown.count(), 2);
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("Installation started..."));
    }

    // A failing install: loading, then the error with its text, and the listener's red notice; the
    // registry is never asked.
    void failedInstall()
    {
        QTemporaryDir folder;
        McpInstallerService::Options options;
        options.supportFolder = folder.path();
        McpInstallerService installer(serviceLocator().get<LoggerService>(), options);
        int invalidated = 0;
        // The controller receives functions that return the services, so a service is reached only
        // when its function is called. The two that end in qFatal abort the test if a local
        // install touches them, and they need no return statement because qFatal doesn't return.
        McpController controller({[&]() -> McpInstallerService& { return installer; },
                                  []() -> McpRegistryService& { qFatal("the registry must not be reached"); },
                                  []() -> McpMarketplaceService& { qFatal("the catalogue must not be reached"); },
                                  [&] { ++invalidated; }});
        const QString path = folder.filePath(QStringLiteral("text.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name ends in .zip but the content is not an archive, so the failure must come from
        // reading the file and not from its name.
        file.write("plain text");
        file.close();

        QSignalSpy notices(&controller, &McpController::notice);
        QList<McpController::Status> statuses;
        connect(&controller, &McpController::stateChanged, this, [&] { statuses << controller.state(); });
        auto first = controller.installPackage(path);
        // The second install is requested before the first is awaited, and its file is never
        // created. Each therefore fails for its own reason, which lets the checks below tell them
        // apart.
        auto second = controller.installPackage(folder.filePath(QStringLiteral("missing.zip")));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(controller.state(), McpController::Status::Error);
        // The state keeps the last failure, that of the missing file. The text of the first
        // failure is found only in the first notice.
        QVERIFY2(controller.errorText().startsWith(QStringLiteral("Exception: Cannot read")), qPrintable(controller.errorText()));
        QCOMPARE(notices.count(), 2);
        QVERIFY(notices.at(0).at(0).toString().startsWith(QStringLiteral("Error: Exception: The file is not a zip archive")));
        QVERIFY(notices.at(0).at(1).toBool());
        // Each operation: work in progress, then its outcome.
        using S = McpController::Status;
        // If the two operations overlapped, both Loading entries could come before the first
        // Error. The alternating list shows that the second began after the first had ended.
        QCOMPARE(statuses, (QList<S>{S::Loading, S::Error, S::Loading, S::Error}));
        QCOMPARE(invalidated, 0);
    }
};

QTEST_MAIN(TestMarketplaceState)
#include "test_marketplace_state.moc"
