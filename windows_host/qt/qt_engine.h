#pragma once

#include "core/host_window.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class QQuickWindow;
class QWindow;
struct ZarnApplication;
struct ZarnHost;

namespace zarn::host {

// The engine's view controller in Qt: the application library started in this process's event loop,
// its root view (a QQuickWindow) inside a child window of the host's top-level window.
class QtViewController : public QObject, public EngineView {
    Q_OBJECT
public:
    QtViewController(const EngineProject& project, Size size, NativeHandle host);
    ~QtViewController() override;

    bool hasEngine() const override { return m_application != nullptr; }
    NativeHandle view() const override;
    void registerNativeService(NativeService service) override;
    void setNextFrameCallback(std::function<void()> callback) override;
    void setFailureCallback(std::function<void()> callback) override;
    void forceRedraw() override;
    std::optional<std::intptr_t> handleTopLevelMessage(const WindowMessage& message) override;
    void reloadSystemFonts() override;

    const std::vector<NativeService>& nativeServices() const { return m_services; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void onRootCreated(void* context, QQuickWindow* root);
    static void onStartFailed(void* context);
    void adoptRoot(QQuickWindow* root);
    void watchNextFrame();

    QLibrary m_library;
    void (*m_stop)(ZarnApplication*) = nullptr;
    ZarnApplication* m_application = nullptr;
    std::unique_ptr<ZarnHost> m_host;
    // The texts and pointers handed to the application's entry; kept for the application's life.
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    QWindow* m_foreignHost = nullptr;  // the native top-level window as Qt sees it (Windows)
    QPointer<QWindow> m_view;
    QPointer<QQuickWindow> m_root;
    std::function<void()> m_nextFrame;
    std::function<void()> m_failure;
    bool m_redrawPending = false;
    std::vector<NativeService> m_services;
};

class QtEngine : public Engine {
public:
    std::unique_ptr<EngineView> createView(const EngineProject& project, Size size, NativeHandle host) override;
};

}  // namespace zarn::host
