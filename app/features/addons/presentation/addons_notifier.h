#pragma once

#include "addon_list_model.h"
#include "addons_state.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <functional>

namespace zarn {

class AddonRegistry;
class AddonRepository;
class LoggerService;

// The add-on screens' state holder: runs each lifecycle operation through the registry, keeps the
// outcome in the repository, and follows every registry event. A failure, of the operation or of its
// storing, is shown as `error` until it is dismissed or the next operation starts.
class AddonsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(zarn::AddonListModel* addons READ addons CONSTANT)
public:
    // `repository` is looked up at the first operation that stores something.
    AddonsNotifier(AddonRegistry& registry, std::function<AddonRepository&()> repository, LoggerService& logger,
                   QObject* parent = nullptr);
    ~AddonsNotifier() override;

    const AddonsState& state() const { return m_state; }

    QCoro::Task<> install(QString id);
    QCoro::Task<> enable(QString id);
    QCoro::Task<> disable(QString id);
    QCoro::Task<> uninstall(QString id);
    QCoro::Task<> configure(QString id, QVariantMap configuration);
    Q_INVOKABLE void clearError();

    // For QML: the same operations, nobody awaiting them.
    Q_INVOKABLE void requestInstall(const QString& id);
    Q_INVOKABLE void requestEnable(const QString& id);
    Q_INVOKABLE void requestDisable(const QString& id);
    Q_INVOKABLE void requestUninstall(const QString& id);

    bool isLoading() const { return m_state.isLoading; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool hasError() const { return m_state.error.has_value(); }
    AddonListModel* addons() { return &m_addons; }

Q_SIGNALS:
    void isLoadingChanged();
    void errorChanged();

private:
    enum class Operation { install, enable, disable, uninstall, configure };
    QCoro::Task<> run(Operation operation, QString id, QVariantMap configuration);
    void publish(AddonsState next);
    void refresh();

    AddonRegistry& m_registry;
    std::function<AddonRepository&()> m_repository;
    LoggerService& m_logger;
    AddonsState m_state;
    AddonListModel m_addons;
};

// The `addonsProvider` entry: the application's holder over the process-wide registry and the
// registered repository, living as long as the application.
AddonsNotifier& addonsProvider();

}  // namespace zarn
