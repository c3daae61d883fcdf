#pragma once

#include "features/projects/data/services/projects_service.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQmlIntegration>

namespace zarn {

// One searchable single-choice list of the edit form: the project categories or the project types
// (up to 100 each), loaded when the list is made. A tap on the ticked row clears the choice; any
// other row becomes the one choice.
class ProjectChoiceList : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // "categories" or "types"; set before the list is used.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY rowsChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
    // "loading", "data" or "error".
    Q_PROPERTY(QString view READ view NOTIFY rowsChanged)
    // "Error loading categories: ..." or "Error loading types: ...".
    Q_PROPERTY(QString errorText READ errorText NOTIFY rowsChanged)
    // {id, title, description, hasDescription, checked}, the records matching the search.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    struct Record {
        QString id;
        QString title;
        std::optional<QString> description;
    };

    explicit ProjectChoiceList(QObject* parent = nullptr);
    ProjectChoiceList(ProjectsService& service, QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString selectedId() const { return m_selected; }
    void setSelectedId(const QString& id);
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    QString view() const { return m_view; }
    QString errorText() const { return m_error; }
    QVariantList rows() const;

    // Flips the row's choice and reports the new selection (empty: none).
    Q_INVOKABLE void toggle(const QString& id);
    void load();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void kindChanged();
    void rowsChanged();
    void selectionChanged(const QString& selectedId);

private:
    QCoro::Task<> fetch(quint64 generation);

    ProjectsService* m_service = nullptr;
    QString m_kind = QStringLiteral("types");
    QString m_selected;
    QString m_search;
    QString m_view = QStringLiteral("loading");
    QString m_error;
    QList<Record> m_records;
    quint64 m_generation = 0;
    bool m_complete = false;
};

}  // namespace zarn
