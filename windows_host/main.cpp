// The host program: creates the application object, loads the app library from its data folder and
// hands it the command-line arguments without the program path.

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <cstdio>
#include <vector>

using Entry = int (*)(int, char**);

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZARN"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZARN"));

    const QString dataFolder = QCoreApplication::applicationDirPath();
    QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
    if (!library.load()) {
        std::fprintf(stderr, "ZARN could not load its application library: %s\n",
                     library.errorString().toUtf8().constData());
        return 3;
    }
    const auto entry = reinterpret_cast<Entry>(library.resolve("zarn_entry"));
    if (!entry) {
        std::fprintf(stderr, "ZARN's application library has no entry point\n");
        return 3;
    }

    // Qt has taken the arguments it understands; the rest go on, without the program path.
    std::vector<char*> arguments(argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return entry(static_cast<int>(arguments.size() - 1), arguments.data());
}
