#pragma once

#include "features/projects/data/services/projects_service.h"
#include "project_rows.h"
#include "project_states.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQmlIntegration>

namespace zarn {

// One searchable single-choice list of the edit form: the project categories or the project types
// (up to 100 each), loaded when the list is made. A tap on the ticked row clears the choice; any
// other row becomes the one choice.
class ProjectChoiceList : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Set before the list is used.
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(zarn::ProjectLoad::State view READ view NOTIFY viewChanged)
    // "Error loading categories: ..." or "Error loading types: ...".
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The records matching the search.
    Q_PROPERTY(QList<zarn::ProjectChoiceRow> rows READ rows NOTIFY rowsChanged)

public:
    // What the list offers.
    enum Kind { Types, Categories };
    Q_ENUM(Kind)

    struct Record {
        QString id;
        QString title;
        std::optional<QString> description;
    };

    explicit ProjectChoiceList(QObject* parent = nullptr);
    ProjectChoiceList(ProjectsService& service, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString selectedId() const { return m_selected; }
    void setSelectedId(const QString& id);
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    ProjectLoad::State view() const { return m_view; }
    QString errorText() const { return m_error; }
    QList<ProjectChoiceRow> rows() const { return m_rows; }

    // Flips the row's choice and reports the new selection (empty: none).
    Q_INVOKABLE void toggle(const QString& id);
    void load();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void kindChanged();
    void selectedIdChanged();
    void searchChanged();
    void viewChanged();
    void errorTextChanged();
    void rowsChanged();
    void selectionChanged(const QString& selectedId);

private:
    QCoro::Task<> fetch(quint64 generation);
    // Matches the records against the search and the choice again (the caller signals the changes).
    void refilter();

    ProjectsService* m_service = nullptr;
    Kind m_kind = Types;
    QString m_selected;
    QString m_search;
    ProjectLoad::State m_view = ProjectLoad::Loading;
    QString m_error;
    QList<Record> m_records;
    QList<ProjectChoiceRow> m_rows;
    quint64 m_generation = 0;
    bool m_complete = false;
};

}  // namespace zarn
