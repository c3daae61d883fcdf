#include "qt_engine.h"

#include "app_entry.h"
#include "core/startup/startup_trace.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QWindow>
#include <cstdio>

Q_LOGGING_CATEGORY(lcHostEngine, "zarn.host.engine", QtInfoMsg)

namespace zarn::host {

QtViewController::QtViewController(const EngineProject& project, Size size, NativeHandle host)
    : m_library(QString::fromStdU16String(project.applicationLibraryPath)), m_host(std::make_unique<ZarnHost>())
{
    StartupTrace::mark("app-library-load");
    if (!m_library.load()) {
        std::fprintf(stderr, "ZARN could not load its application library: %s\n", m_library.errorString().toUtf8().constData());
        return;
    }
    StartupTrace::mark("app-library-loaded");
    const auto start = reinterpret_cast<ZarnStart>(m_library.resolve("zarn_start"));
    m_stop = reinterpret_cast<ZarnStop>(m_library.resolve("zarn_stop"));
    if (!start || !m_stop) {
        std::fprintf(stderr, "ZARN's application library has no entry point\n");
        return;
    }

    // The view: a child window of the host's window that the root view fills.
    m_view = new QWindow;
#ifdef Q_OS_WIN
    // The join to a real window handle: only a Windows build of Qt can wrap one.
    m_foreignHost = QWindow::fromWinId(static_cast<WId>(host));
    m_view->setParent(m_foreignHost);
#else
    m_view->setParent(reinterpret_cast<QWindow*>(host));
#endif
    m_view->resize(size.width, size.height);
    m_view->installEventFilter(this);
    m_view->setVisible(true);

    m_arguments = project.entryPointArguments;
    for (std::string& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    *m_host = ZarnHost{this, &QtViewController::onRootCreated, &QtViewController::onStartFailed};
    m_application = start(static_cast<int>(m_arguments.size()), m_argv.data(), m_host.get());
}

QtViewController::~QtViewController()
{
    m_nextFrame = nullptr;
    m_failure = nullptr;
    if (m_application)
        m_stop(m_application);
    delete m_view.data();
    delete m_foreignHost;
}

NativeHandle QtViewController::view() const
{
    if (!m_view)
        return 0;
#ifdef Q_OS_WIN
    return static_cast<NativeHandle>(m_view->winId());
#else
    return reinterpret_cast<NativeHandle>(m_view.data());
#endif
}

void QtViewController::registerNativeService(NativeService service)
{
    // In Qt the application library serves each of these through its own platform interfaces; the
    // host only keeps the order in which the engine was given them.
    m_services.push_back(service);
    qCDebug(lcHostEngine) << "native service" << nativeServiceName(service).data();
}

void QtViewController::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
    if (m_root)
        watchNextFrame();
}

void QtViewController::setFailureCallback(std::function<void()> callback) { m_failure = std::move(callback); }

void QtViewController::forceRedraw()
{
    if (m_root)
        m_root->update();
    else
        m_redrawPending = true;
}

std::optional<std::intptr_t> QtViewController::handleTopLevelMessage(const WindowMessage&)
{
    // Qt's own windows take their own messages; the host's window has none for it.
    return std::nullopt;
}

void QtViewController::reloadSystemFonts()
{
    qCInfo(lcHostEngine) << "The system fonts changed; Qt 6.4 has no public call to reload them";
}

void QtViewController::onRootCreated(void* context, QQuickWindow* root)
{
    static_cast<QtViewController*>(context)->adoptRoot(root);
}

void QtViewController::onStartFailed(void* context)
{
    auto* controller = static_cast<QtViewController*>(context);
    if (controller->m_failure)
        controller->m_failure();
}

void QtViewController::adoptRoot(QQuickWindow* root)
{
    if (!m_view)
        return;
    m_root = root;
    root->setParent(m_view);
    root->setGeometry(QRect(QPoint(), m_view->size()));
    const auto fill = [this] {
        if (m_root && m_view)
            m_root->resize(m_view->size());
    };
    connect(m_view, &QWindow::widthChanged, root, fill);
    connect(m_view, &QWindow::heightChanged, root, fill);
    if (m_nextFrame)
        watchNextFrame();
    // A child window draws while its top-level window is still hidden: the first frame comes first.
    root->setVisible(true);
    if (m_redrawPending) {
        m_redrawPending = false;
        root->update();
    }
}

void QtViewController::watchNextFrame()
{
    // Frames are swapped on the render thread; the callback runs on this (the GUI) thread.
    connect(m_root, &QQuickWindow::frameSwapped, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (const std::function<void()> callback = m_nextFrame)
                callback();
        }, Qt::QueuedConnection);
    }, static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

bool QtViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The keyboard focus given to the view goes on to the root view inside it.
    if (watched == m_view && event->type() == QEvent::FocusIn && m_root)
        m_root->requestActivate();
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<EngineView> QtEngine::createView(const EngineProject& project, Size size, NativeHandle host)
{
    return std::make_unique<QtViewController>(project, size, host);
}

}  // namespace zarn::host
