// A project's attachments and credentials tabs, its edit dialog and the creation wizard in the
// application's root view under a real X server (Xvfb, xcb), against the fake backend, used as a
// person would: upload through the dialog (a refused upload's red snack bar, then one that lands),
// reveal and copy a password, edit and save, create a project after a refused first try. Shots land
// in build/screenshots/project-forms-*.png.
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "fake_clipboard.h"
#include "fake_file_picker.h"
#include "fake_projects.h"
#include "fake_secret_store.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "log_capture.h"
#include "platform/system_appearance.h"
#include "test_http_server.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include "features/projects/presentation/state/project_list_changes.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// The texts hold raw strings, so the body waits behind the Q_MOC_RUN guard at the end of the file;
// the class needs this declaration to call it.
Json fixture(int index);

// Called from init(), before each test. A test that needs another answer registers it afterwards,
// over the one given here.
void serveProject(FakeBackend& fake);

}  // namespace

// All tests share one engine, window, router and fake backend, built once in initTestCase(). Each
// test drives the page by object name, waits for what the page shows, then reads the requests that
// reached the backend. What init() does not put back, such as the picker's answer or an open
// popup, carries over, so a test closes what it opened.
class TestProjectFormsScreens : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    // Answers by method and path, and keeps the requests it got, so a test can check what a page
    // really sent.
    FakeBackend m_fake;
    // The "chosen" file is whatever `answer` holds when the page asks. It keeps its value until a
    // test sets another.
    FakeFilePicker m_picker;
    FakeClipboard m_clipboard;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    void shoot(const QString& name) { m_screen.shoot(name); }
    // `under` limits the search to one subtree, which is needed where rows repeat a name, such as
    // passwordText in each credential. A null `under` is the same as giving none.
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const { return m_screen.find(name, under); }
    QString textOf(const QString& name, QQuickItem* under = nullptr) const { return m_screen.textOf(name, under); }
    void click(QQuickItem* item) { m_screen.click(item); }
    // Replaces what the field held: "Al" typed over "Alpha Tower" leaves two characters, which
    // editProject() relies on for its title error.
    void type(QQuickItem* field, const QString& text) { m_screen.type(field, text); }

    // Scrolls the detail page so that the item is in view.
    void bringIntoView(QQuickItem* item)
    {
        // Null while no detail page is shown; the scroll is then skipped without failing the test.
        QQuickItem* body = find(QStringLiteral("detailBody"));
        if (!item || !body)
            return;
        // Measured against the scrolled content, not the window, so the result does not depend on
        // how far the page is scrolled already.
        const qreal top = item->mapToItem(body->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        // Leaves 80 units above the item, within the scroll range. With top 1000, content 1500 and
        // height 700, the wish is 920 but the limit 800, so 800 is set. Content shorter than the
        // page makes the limit negative, and the outer max turns that into 0.
        body->setProperty("contentY", std::max(0.0, std::min(top - 80, body->property("contentHeight").toReal() - body->height())));
        // Presses and hovers go to window coordinates, so the scroll has to settle before the
        // caller works them out.
        QTest::qWait(100);
    }

    // The tab's name includes its count, as in "tab_Attachments (2)", so the caller must pass the
    // number of entries the backend serves. A failed check returns from this helper alone: the
    // calling test is marked failed but runs on.
    void openDetailTab(const QString& tabName)
    {
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        // The screen exists before its data does; the title shows that the project has arrived and
        // the tabs can be looked up.
        QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QQuickItem* tab = find(tabName);
        QVERIFY(tab);
        bringIntoView(tab);
        click(tab);
        QTest::qWait(100);
    }

    // Goes home first and waits until the old screen is gone. Otherwise the last check could find
    // the page of the test before, still filled from that test's replies.
    void openPage(const QString& location, const QString& screen)
    {
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(!find(screen));
        m_router->go(location);
        QTRY_COMPARE(m_router->location(), location);
        QTRY_VERIFY(find(screen));
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Must come before baseUrl() is read for the HTTP service below, since the address is
        // settled by listening.
        QVERIFY(m_fake.listen());
        // With both keys stored the router's gate lets the pages open; without them navigation
        // ends on the onboarding wizard. They go in before the store is handed over, and the
        // shared pointer keeps both sides on the same contents.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        // Registered by reference: the fakes stay members of this class, so a test can set the
        // picker's answer or read the clipboard while the application uses them.
        serviceLocator().registerInstance<FilePicker>(m_picker);
        serviceLocator().registerInstance<Clipboard>(m_clipboard);
        HttpClient::Dependencies dependencies;
        // No secret is handed to the HTTP client, so its requests do not depend on the keys stored
        // above.
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        serviceLocator().get<HttpService>().init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        // Built on first use, by which time the HTTP service has been given its address. These
        // registrations must stand before the root view loads, because its pages ask for the
        // services.
        serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(serviceLocator().get<HttpService>()); });
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
        serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(serviceLocator().get<HttpService>()); });
        auto* language = new LanguageNotifier(m_settings, this);
        // A fixed appearance keeps the shots independent of the desktop the test runs on.
        m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        // The router is set and the providers are exposed before load(), so the QML finds them
        // when its bindings are first evaluated.
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // load() returns nothing; an empty list of root objects is how a QML error shows here.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The number is the wait in milliseconds before a shot, long enough for dialogs and
        // colours to settle.
        m_screen.attach(m_window, QStringLiteral("project-forms-"), 500);
        m_window->resize(1280, 900);
        // Under X a resize is answered later by the server, and a press aimed before that would
        // use the old layout.
        QTRY_COMPARE(m_window->width(), 1280);
    }

    // The engine is a child of this object, and children are deleted after the members are gone.
    // Deleting it here takes the pages down while the backend, picker and clipboard they use still
    // exist.
    void cleanupTestCase() { delete m_engine; }

    // The backend's words with an image tag, where controls would render markup: an attachment type
    // in the upload dialog's list (Qt 6.4 crashed there) and a validation message in its tool tip.
    // Nothing is fetched; an image loaded after them is (the engine had its chance).
    void backendMarkupStaysPlain()
    {
        // Answers 404 to everything; what counts is that a request arrived, not that an image came
        // back. Declared first, so it outlives the control image at the end of the test.
        TestHttpServer sink;
        sink.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) { responder->respond(404); });
        QVERIFY(sink.listen());
        // Each text gets its own path, /type.png or /tip.png, so a stray fetch would tell which
        // control rendered its markup.
        const auto tag = [&sink](const char* name) {
            return QStringLiteral("<img src=\"%1\">").arg(sink.url(QStringLiteral("/%1.png").arg(QLatin1String(name))).toString());
        };
        Json configs = Json::parse(R"({"data":[
            {"id":"g2","projectTypeId":"t1","attachmentTypeId":"B","attachmentTypeName":"","isRequired":true,"isOptional":false,
             "isAutoGenerated":false,"minCount":2,"maxCount":3}]})");
        // Put in after parsing, because the server's address is known at run time and the tag's
        // quotes would otherwise need escaping in the JSON.
        configs["data"][0]["attachmentTypeName"] = (QStringLiteral("Permit ") + tag("type")).toStdString();
        m_fake.on("GET", QStringLiteral("/api/v1/projects/types/t1/attachment-configs"), FakeBackendReply::json(configs));
        Json files = Json::parse(R"([{"id":"f1","projectId":"p1","fileName":"permit.pdf","attachmentTypeId":"B",
                                      "attachmentTypeName":"Permit","validationStatus":"INVALID"}])");
        files[0]["validationMessage"] = (QStringLiteral("Unsigned ") + tag("tip")).toStdString();
        m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), FakeBackendReply::json(listEnvelope(files)));

        openDetailTab(QStringLiteral("tab_Attachments (1)"));
        QTRY_VERIFY(find(QStringLiteral("file_f1")));
        QQuickItem* status = find(QStringLiteral("fileStatus_invalid"), find(QStringLiteral("file_f1")));
        QVERIFY(status);
        bringIntoView(status);
        // The tool tip opens on hover, so the pointer is moved to the icon's centre in window
        // coordinates; the icon was scrolled into view first for that reason.
        QTest::mouseMove(m_window, status->mapToScene(QPointF(status->width() / 2, status->height() / 2)).toPoint());
        // A popup, not an item: found among the icon's objects.
        QObject* tip = status->findChild<QObject*>(QStringLiteral("fileStatusTip"));
        QVERIFY(tip);
        QTRY_VERIFY(tip->property("visible").toBool());
        // The tag must still be in the text, letter for letter. That it was not rendered is proved
        // further down, by the list of requests.
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Unsigned ") + tag("tip"));
        QTest::qWait(300);
        shoot(QStringLiteral("markup-tip"));

        QTest::mouseMove(m_window, QPoint(5, 5));
        QTRY_VERIFY(!tip->property("visible").toBool());
        // The tool tip fades out before a press reaches what lies under it.
        QTest::qWait(600);
        click(find(QStringLiteral("requirementUpload"), find(QStringLiteral("requirement_B"))));
        QTRY_VERIFY(find(QStringLiteral("attachmentType")));
        QCOMPARE(find(QStringLiteral("attachmentType"))->property("currentText").toString(), QStringLiteral("Permit ") + tag("type"));
        click(find(QStringLiteral("attachmentType")));
        QTRY_VERIFY(find(QStringLiteral("entry_0")));
        QTest::qWait(300);
        shoot(QStringLiteral("markup-type-list"));

        QQuickItem* control = m_screen.window()->contentItem();
        QQmlComponent image(m_engine);
        image.setData(QStringLiteral("import QtQuick\nImage { source: \"%1\" }").arg(sink.url(QStringLiteral("/control.png")).toString()).toUtf8(),
                      QUrl());
        // create() hands the object to the caller, and setParentItem() sets the visual parent
        // without taking ownership, so the unique_ptr deletes it. It goes before the component and
        // the server, which are declared earlier.
        std::unique_ptr<QObject> controlImage(image.create());
        QVERIFY(controlImage);
        qobject_cast<QQuickItem*>(controlImage.get())->setParentItem(control);
        QTRY_VERIFY(!sink.requests().isEmpty());
        // The control image's request has come; this leaves time for any slower one to show up as
        // well.
        QTest::qWait(50);
        QStringList fetched;
        for (const TestHttpRequest& request : sink.requests())
            fetched << QString::fromUtf8(request.path());
        // An exact comparison: one more path, such as /tip.png, fails it, and so does a second
        // fetch of the control.
        QCOMPARE(fetched, QStringList{QStringLiteral("/control.png")});
        // Escape closes the type list and leaves the dialog, which then needs its own Cancel
        // before the next test can use the page.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("entry_0")));
        click(find(QStringLiteral("uploadCancel")));
        QTRY_VERIFY(!find(QStringLiteral("attachmentType")));
    }

    // Runs before each test. Requests and replies of the previous test are dropped, so counts such
    // as "two POSTs" refer to the current test alone.
    void init()
    {
        m_fake.reset();
        serveProject(m_fake);
        m_clipboard.texts.clear();
    }

    void attachmentsTab()
    {
        openDetailTab(QStringLiteral("tab_Attachments (2)"));
        QTRY_VERIFY(find(QStringLiteral("attachmentsTab")));
        // The two files have different type names but the same attachmentTypeId, A, and count
        // together: two, where one is required. B has no file yet, hence 0/1.
        QCOMPARE(textOf(QStringLiteral("requirementSubtitle"), find(QStringLiteral("requirement_A"))), QStringLiteral("Requirement met (2/1)"));
        QCOMPARE(textOf(QStringLiteral("requirementSubtitle"), find(QStringLiteral("requirement_B"))), QStringLiteral("Missing (0/1 required)"));
        QVERIFY(find(QStringLiteral("fileStatus_validated"), find(QStringLiteral("file_f1"))));
        // f2 is served without a validationStatus, so it offers the validate button where f1 shows
        // its state.
        QVERIFY(find(QStringLiteral("validateFile"), find(QStringLiteral("file_f2"))));
        bringIntoView(find(QStringLiteral("attachmentsTab")));
        shoot(QStringLiteral("attachments"));

        // The missing type's Upload opens the dialog with that type chosen.
        QTemporaryDir dir;
        // A real file, because the upload sends its contents. The directory, and the file with it,
        // is removed when the test returns, so later tests must not rely on the picker's answer.
        const QString path = dir.filePath(QStringLiteral("permit.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF permit");
        file.close();
        click(find(QStringLiteral("requirementUpload"), find(QStringLiteral("requirement_B"))));
        QTRY_VERIFY(find(QStringLiteral("attachmentType")));
        QCOMPARE(find(QStringLiteral("attachmentType"))->property("currentText").toString(), QStringLiteral("Building permit"));
        // A type is chosen already, but the button stays off until there is a file too.
        QVERIFY(!find(QStringLiteral("uploadConfirm"))->isEnabled());
        m_picker.answer = path;
        click(find(QStringLiteral("selectFile")));
        QTRY_COMPARE(textOf(QStringLiteral("selectedFileName")), QStringLiteral("permit.pdf"));
        QCOMPARE(textOf(QStringLiteral("selectFile")), QStringLiteral("File Selected"));
        QVERIFY(find(QStringLiteral("uploadConfirm"))->isEnabled());
        shoot(QStringLiteral("upload-dialog"));

        // A refused upload: the dialog closes at once, a red snack bar says why.
        m_fake.enqueue("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments"),
                       FakeBackendReply::error(413, QStringLiteral("File too large")).after(300));
        click(find(QStringLiteral("uploadConfirm")));
        QTRY_VERIFY(!find(QStringLiteral("attachmentType")));
        QTRY_VERIFY(find(QStringLiteral("detailSnack")));
        QVERIFY(find(QStringLiteral("detailSnack"))->property("isError").toBool());
        QVERIFY(textOf(QStringLiteral("detailSnack")).startsWith(QStringLiteral("Error uploading attachment: ")));
        QVERIFY(textOf(QStringLiteral("detailSnack")).contains(QStringLiteral("File too large")));
        shoot(QStringLiteral("upload-failed"));

        // Again, accepted: multipart, then the detail reloads with the new file.
        m_fake.on("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments"),
                  FakeBackendReply::json((fixture(0))));
        // Set before the upload is confirmed, since the page fetches the list again once the POST
        // is answered. Set later, the reload could still get two files and the "(3)" tab would not
        // appear.
        m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), FakeBackendReply::json(listEnvelope((fixture(1)))));
        click(find(QStringLiteral("uploadAttachment")));
        QTRY_VERIFY(find(QStringLiteral("attachmentType")));
        // Opened from the general button instead of a requirement, the dialog starts with the
        // first type.
        QCOMPARE(find(QStringLiteral("attachmentType"))->property("currentText").toString(), QStringLiteral("Site plan"));
        click(find(QStringLiteral("selectFile")));
        QTRY_VERIFY(find(QStringLiteral("uploadConfirm"))->isEnabled());
        click(find(QStringLiteral("uploadConfirm")));
        // The reload rebuilds the tab bar, which may fall back to its first tab: choose Attachments again.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tab_Attachments (3)")), 10000);
        QTest::qWait(300);
        bringIntoView(find(QStringLiteral("tab_Attachments (3)")));
        click(find(QStringLiteral("tab_Attachments (3)")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("file_f3")), 10000);
        // The refused upload was recorded too, so the accepted one is the last.
        const auto parts = m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments")).last().multipartParts();
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].fileName, std::optional<QString>(QStringLiteral("permit.pdf")));
        QCOMPARE(parts[1].data, QByteArray("A"));
        QVERIFY(find(QStringLiteral("fileStatus_invalid"), find(QStringLiteral("file_f3"))));
        // The new file is marked INVALID and still counts towards the requirement: the subtitle
        // counts files, not validated ones.
        QTRY_COMPARE(textOf(QStringLiteral("requirementSubtitle"), find(QStringLiteral("requirement_B"))), QStringLiteral("Requirement met (1/1)"));
        bringIntoView(find(QStringLiteral("attachmentsTab")));
        shoot(QStringLiteral("attachments-after-upload"));
    }

    void credentialsTab()
    {
        // Starts before the tab opens, so lines written while the credentials load are searched
        // too.
        LogCapture log;
        openDetailTab(QStringLiteral("tab_Credentials (2)"));
        QTRY_VERIFY(find(QStringLiteral("credentialsTab")));
        QQuickItem* portal = find(QStringLiteral("credential_0"));
        QVERIFY(portal);
        // Twelve bullets for a password of three characters: the mask does not give away its
        // length.
        QCOMPARE(textOf(QStringLiteral("passwordText"), portal), QString(12, QChar(0x2022)));
        QCOMPARE(textOf(QStringLiteral("credentialValue_URL"), portal), QStringLiteral("https://portal.example"));
        // A credential without URL, username and password shows only its header.
        QVERIFY(!find(QStringLiteral("passwordRow"), find(QStringLiteral("credential_1"))));
        bringIntoView(find(QStringLiteral("credentialsTab")));
        shoot(QStringLiteral("credentials-masked"));

        click(find(QStringLiteral("copy_Password"), portal));
        QTRY_COMPARE(m_clipboard.text(), QStringLiteral("abc"));
        QTRY_COMPARE(textOf(QStringLiteral("detailSnack")), QStringLiteral("Password copied to clipboard"));
        // Copying hands over the password without revealing it; the row stays masked until its own
        // button is pressed.
        QCOMPARE(textOf(QStringLiteral("passwordText"), portal), QString(12, QChar(0x2022)));
        click(find(QStringLiteral("revealPassword"), portal));
        QTRY_COMPARE(textOf(QStringLiteral("passwordText"), portal), QStringLiteral("abc"));
        shoot(QStringLiteral("credentials-revealed"));
        click(find(QStringLiteral("copy_Username"), portal));
        QTRY_COMPARE(m_clipboard.text(), QStringLiteral("alpha"));
        // Looks for the password in quotes, as in a logged JSON body, or after a space. A bare
        // search for abc would also hit longer values that contain it, such as the stored keys
        // ending in 9abcd.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("\"abc\"")) && !line.contains(QStringLiteral(" abc")), qPrintable(line));

        // The card's menu opens under its button, inside the window, each entry with its icon.
        click(find(QStringLiteral("credentialMenu"), portal));
        QTRY_VERIFY(find(QStringLiteral("credentialDelete")));
        QTest::qWait(300);
        for (const char* name : {"credentialEdit", "credentialDelete"}) {
            QQuickItem* entry = find(QLatin1String(name));
            // The menu is a popup, so its entries are mapped to the window before they are
            // compared with its edges.
            const QRectF box = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= m_window->width(), name);
            QVERIFY2(box.top() >= 0 && box.bottom() <= m_window->height(), name);
            QVERIFY2(find(QStringLiteral("menuIcon"), entry), name);
        }
        shoot(QStringLiteral("credential-menu"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("credentialDelete")));
    }

    void editProject()
    {
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        click(find(QStringLiteral("projectMenu")));
        QTRY_VERIFY(find(QStringLiteral("menuEditProject")));
        // Each entry shows its icon before its text, inside the window.
        QTest::qWait(300);
        // The icon is a text item whose text names the glyph, so comparing that text is enough to
        // tell which icon is shown.
        for (const auto& [name, icon] : {std::pair{"menuEditProject", "edit"}, std::pair{"menuAddAttachment", "attach_file"},
                                         std::pair{"menuAddCredential", "key"}}) {
            QQuickItem* entry = find(QLatin1String(name));
            QVERIFY2(entry, name);
            QCOMPARE(textOf(QStringLiteral("menuIcon"), entry), QLatin1String(icon));
            const QRectF box = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= m_window->width(), name);
        }
        shoot(QStringLiteral("project-menu"));
        click(find(QStringLiteral("menuEditProject")));
        QTRY_VERIFY(find(QStringLiteral("editTitle")));
        QCOMPARE(textOf(QStringLiteral("editTitle")), QStringLiteral("Alpha Tower"));
        QCOMPARE(textOf(QStringLiteral("editBudget")), QStringLiteral("15000.0"));
        // The project is served with the id c9 and no category title, so the field can say that
        // one is chosen but not which.
        QCOMPARE(textOf(QStringLiteral("choiceValue"), find(QStringLiteral("chooseCategory"))), QStringLiteral("Selected"));
        QVERIFY(textOf(QStringLiteral("durationLine")).startsWith(QStringLiteral("Duration: ")));
        shoot(QStringLiteral("edit"));

        // A short title: its error shows, and saving only says to fix it.
        type(find(QStringLiteral("editTitle")), QStringLiteral("Al"));
        QTRY_COMPARE(textOf(QStringLiteral("titleError")), QStringLiteral("Title must be at least 3 characters"));
        click(find(QStringLiteral("editSubmit")));
        QTRY_COMPARE(textOf(QStringLiteral("editSnack")), QStringLiteral("Please fix all validation errors"));
        shoot(QStringLiteral("edit-invalid"));
        // The snack bar above shows that the press has been handled, so an empty list here means
        // that saving was refused, not that the request is still to come.
        QVERIFY(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1")).isEmpty());
        type(find(QStringLiteral("editTitle")), QStringLiteral("Alpha Tower"));

        // The type list, searchable.
        click(find(QStringLiteral("chooseType")));
        QTRY_VERIFY(find(QStringLiteral("choice_t2")));
        shoot(QStringLiteral("edit-types"));
        // Matches neither Office nor Residential, so the empty note must take the place of the
        // list.
        type(find(QStringLiteral("choiceSearch")), QStringLiteral("zzz"));
        QTRY_VERIFY(find(QStringLiteral("choiceEmpty")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("choiceSearch")));

        // The calendar of the end date.
        click(find(QStringLiteral("endDateField")));
        QTRY_VERIFY(find(QStringLiteral("calendarMonth")));
        // The calendar opens at the month of the project's own end date, 2025-09-30, not at
        // today's.
        QCOMPARE(textOf(QStringLiteral("calendarMonth")), QStringLiteral("September 2025"));
        shoot(QStringLiteral("edit-calendar"));
        click(find(QStringLiteral("day_2025_9_20")));
        QTRY_VERIFY(!find(QStringLiteral("calendarMonth")));

        // Saved: the nine keys with the loaded category, the dialog closes, the detail reloads.
        click(find(QStringLiteral("editSubmit")));
        QTRY_VERIFY(!find(QStringLiteral("editTitle")));
        QTRY_COMPARE(textOf(QStringLiteral("detailSnack")), QStringLiteral("Project updated successfully"));
        const auto puts = m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1"));
        QCOMPARE(puts.size(), 1);
        const Json body = puts.first().json();
        QCOMPARE(body.size(), size_t(9));
        // The category was not touched in the dialog, yet its id must go back as loaded; saving
        // without it would lose it.
        QCOMPARE(body["categoryId"], Json("c9"));
        QCOMPARE(body["typeId"], Json("t1"));
        QCOMPARE(body["title"], Json("Alpha Tower"));
        // The picked day replaces the whole value: midnight of the 20th without a zone, where the
        // loaded date was the 30th at 09:00Z.
        QCOMPARE(body["endsAt"], Json("2025-09-20T00:00:00.000"));
        QCOMPARE(body["description"], Json("Office tower by the harbour"));
        shoot(QStringLiteral("edit-saved"));
    }

    void createProject()
    {
        // A queued reply is used once and before the standing one: the first POST is refused with
        // 400, the second gets the project registered on the next line.
        m_fake.enqueue("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(400, QStringLiteral("Title already used")));
        m_fake.on("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::json((fixture(2))));
        openPage(QStringLiteral("/projects/create"), QStringLiteral("createProjectScreen"));
        QTRY_VERIFY(find(QStringLiteral("category_1")));
        click(find(QStringLiteral("wizardContinue"), find(QStringLiteral("categoryStep"))));  // nothing chosen: stays
        // A plain wait, because the check is that nothing changes; a retrying check would pass at
        // once, before a wrong step switch could show.
        QTest::qWait(100);
        QVERIFY(find(QStringLiteral("categoryStep")));
        click(find(QStringLiteral("category_0")));
        shoot(QStringLiteral("wizard-category"));
        click(find(QStringLiteral("wizardContinue"), find(QStringLiteral("categoryStep"))));
        QTRY_VERIFY(find(QStringLiteral("type_1")));
        // The types are asked for by the category's title, Buildings, not by its id c1. This reads
        // the latest request, so nothing else may be sent between the step switch and this line.
        QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("categoryName")), std::optional<QString>(QStringLiteral("Buildings")));
        // Items are numbered by their place in the served list, so type_1 is the second, t2, which
        // the sent body is checked for at the end.
        click(find(QStringLiteral("type_1")));
        shoot(QStringLiteral("wizard-type"));
        // Each step has a button of this name, so the search is limited to the step that is meant.
        click(find(QStringLiteral("wizardContinue"), find(QStringLiteral("typeStep"))));
        QTRY_VERIFY(find(QStringLiteral("wizardTitle")));
        type(find(QStringLiteral("wizardTitle")), QStringLiteral("Depot"));
        type(find(QStringLiteral("wizardBudget")), QStringLiteral("12.5"));

        click(find(QStringLiteral("wizardContinue"), find(QStringLiteral("detailsStep"))));
        QTRY_VERIFY(textOf(QStringLiteral("wizardError")).contains(QStringLiteral("Title already used")));
        QCOMPARE(m_router->location(), QStringLiteral("/projects/create"));
        shoot(QStringLiteral("wizard-failed"));

        // Pressed again without typing anything: the refused try must have kept the title, budget
        // and chosen type.
        click(find(QStringLiteral("wizardContinue"), find(QStringLiteral("detailsStep"))));
        QTRY_VERIFY(m_router->location() != QStringLiteral("/projects/create"));
        const auto posts = m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects"));
        QCOMPARE(posts.size(), 2);
        // The whole body is compared, so the untouched description and start date must be sent as
        // null, not left out.
        QCOMPARE(posts.last().json(), (fixture(3)));
    }
};

#ifndef Q_MOC_RUN
namespace {

// JSON texts of the test steps, out of moc's sight (it cannot read raw strings).
Json fixture(int index)
{
    // By index: 0 answers the upload, 1 is the attachment list after it, 2 answers the creation, 3
    // is the body the creation must send. The index is not checked, so a new text goes at the end
    // and callers stay within the list.
    static const char* const texts[] = {
        R"({"data":{"id":"f3","projectId":"p1","fileName":"permit.pdf"}})",
        R"([
            {"id":"f1","projectId":"p1","fileName":"site.pdf","attachmentTypeId":"A","attachmentTypeName":"Site plan pdf","validationStatus":"VALIDATED"},
            {"id":"f2","projectId":"p1","fileName":"draft.docx","attachmentTypeId":"A","attachmentTypeName":"Site plan word"},
            {"id":"f3","projectId":"p1","fileName":"permit.pdf","attachmentTypeId":"B","attachmentTypeName":"Building permit","validationStatus":"INVALID","validationMessage":"Unsigned"}])",
        R"({"data":{"id":"p9","title":"Depot"}})",
        R"({"title":"Depot","description":null,"projectTypeId":"t2","startsAt":null,"budget":12.5})"};
    return Json::parse(texts[index]);
}

// p1 with a category, two document types (one uploaded), and a credential with a password.
void serveProject(FakeBackend& fake)
{
    // First the common replies of a project page; those below come after it so that they take the
    // place of any for the same path.
    serveProjectDetail(fake);
    fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p1","title":"Alpha Tower","description":"Office tower by the harbour","projectTypeId":"t1","categoryId":"c9",
         "currentStageName":"Design","startsAt":"2025-03-05T09:00:00Z","endsAt":"2025-09-30T09:00:00Z","budget":15000,
         "isActive":true}})")));
    fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"f1","projectId":"p1","fileName":"site.pdf","description":"Survey of the plot","attachmentTypeId":"A","attachmentTypeName":"Site plan pdf","validationStatus":"VALIDATED","extractedData":"Plot 14"},
        {"id":"f2","projectId":"p1","fileName":"draft.docx","attachmentTypeId":"A","attachmentTypeName":"Site plan word"}])"))));
    // Credential 7 has all the fields that can be copied; 8 has no URL, username or password, for
    // the card that shows just its header.
    fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), FakeBackendReply::json(Json::parse(R"({"data":[
        {"id":7,"projectId":"p1","name":"Site portal","type":"login","username":"alpha","password":"abc","url":"https://portal.example"},
        {"id":8,"projectId":"p1","name":"Build server","type":"ssh"}]})")));
    // Saving does not change what the GET above returns, so after the reload the page shows the
    // old end date again; the test checks the sent body instead.
    fake.on("PUT", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p1","title":"Alpha Tower"}})")));
    // c1 comes first and so becomes category_0 in the wizard; c9 is the category that p1 already
    // has.
    fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"c1","title":"Buildings","description":"Houses and towers"},{"id":"c9","title":"Offices"}])"))));
    fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"t1","title":"Office","description":"Commercial floors"},{"id":"t2","title":"Residential"}])"))));
}

}  // namespace
#endif

// Creates the application and runs the test slots in the order they are declared. The .moc file is
// included after it because the Q_OBJECT class lives in this source file, not in a header.
QTEST_MAIN(TestProjectFormsScreens)
#include "test_project_forms_screens.moc"
