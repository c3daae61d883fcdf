// Finding the plugin files of Qt's QML modules from their qmldir files.
#include "core/qml/qml_plugin_preload.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;

// The first test runs pluginFiles on small qmldir files in a temporary folder; the second runs it
// on the installed Qt for the modules preloaded at start.
class TestQmlPluginPreload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pluginFiles_data()
    {
        QTest::addColumn<QString>("qmldir");
        QTest::addColumn<QStringList>("files");
        // The dots of the module name become folders and the plugin name gets "lib" and ".so": A.B
        // with abplugin gives A/B/libabplugin.so.
        QTest::newRow("plugin") << "module A.B\nplugin abplugin\nclassname ABPlugin\n" << QStringList{"A/B/libabplugin.so"};
        QTest::newRow("optional plugin") << "module A.B\noptional plugin abplugin\n" << QStringList{"A/B/libabplugin.so"};
        QTest::newRow("spaces and no final newline") << "module A.B\n  plugin   abplugin " << QStringList{"A/B/libabplugin.so"};
        QTest::newRow("types only") << "module A.B\nTypeA 1.0 TypeA.qml\n" << QStringList{};
        // A null string, unlike an empty one, means that no qmldir is written at all.
        QTest::newRow("no qmldir") << QString() << QStringList{};
    }
    void pluginFiles()
    {
        QFETCH(QString, qmldir);
        QFETCH(QStringList, files);
        QTemporaryDir imports;
        // The folder exists in every row, so "no qmldir" tests a folder without the file.
        QVERIFY(QDir(imports.path()).mkpath(QStringLiteral("A/B")));
        if (!qmldir.isNull()) {
            QFile file(imports.filePath(QStringLiteral("A/B/qmldir")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(qmldir.toUtf8());
        }
        QStringList expected;
        for (const QString& f : files)
            expected << imports.path() + u'/' + f;
        // No.Such.Module has no folder, so each row also checks that an unknown module adds
        // nothing to the result.
        QCOMPARE(QmlPluginPreload::pluginFiles(imports.path(), {QStringLiteral("A.B"), QStringLiteral("No.Such.Module")}), expected);
    }

    // Each module a start preloads names one plugin, and the installed Qt has it.
    void startModulesHaveTheirPlugins()
    {
        const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        for (const QString& module : QmlPluginPreload::startModules()) {
            // Asking for one module at a time lets a failure name it.
            const QStringList files = QmlPluginPreload::pluginFiles(imports, {module});
            QVERIFY2(files.size() == 1, qPrintable(module));
            QVERIFY2(QFile::exists(files.front()), qPrintable(files.front()));
        }
    }
};

QTEST_GUILESS_MAIN(TestQmlPluginPreload)
#include "test_qml_plugin_preload.moc"
