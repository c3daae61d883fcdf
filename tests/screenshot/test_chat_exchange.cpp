// A person's chat exchange under a real X server (Xvfb, xcb): the chat screen over the real chat
// holder, with both keys stored, the strict fake model server and the npm reference MCP server. A
// question is typed into the input and sent with Enter; the model calls the server's "echo" tool,
// the result goes back, the answer and its summary appear. Written to
// build/screenshots/chat-exchange-en.png and chat-exchange-ar.png. A failed reply shows its error in
// its bubble: chat-error-en.png and chat-error-ar.png.
#include "core/services/service_locator.h"
#include "quick_items.h"
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "composition/ui_providers.h"
#include "core/services/cache_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "features/chat/presentation/chat_notifier.h"
#include "features/chat/presentation/send_key_mode_notifier.h"
#include "features/chat/presentation/widgets/mcp_resource_picker_model.h"
#include "mcp_test_support.h"
#include "model_api_fixture.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace zarn;
using zarn::test::visibleItem;
using namespace zarn::test;

// Plays whole conversations through the real input field, chat holder, repository and MCP
// connection; only the model's replies are scripted. A test queues the replies, types or clicks,
// waits for the holder to settle, then compares its state, the request bodies and the items on
// screen. The tests share one conversation and run in the order declared: the second needs the
// messages of the first, and the later ones clear the conversation before they begin.
class TestChatExchange : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake store. The values have to match the two keys given to ModelApiFixture
    // in initTestCase().
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // The members from here to m_chat are declared in order of dependence: the chat uses the
    // summaries, the model API, the cache and the MCP service, so it must be destroyed before
    // them.
    std::unique_ptr<MultiMcpService> m_mcp;
    std::unique_ptr<CacheService> m_cache;
    std::unique_ptr<ModelApiFixture> m_api;
    std::unique_ptr<SummaryDataSource> m_summaries;
    std::unique_ptr<ChatNotifier> m_chat;
    std::unique_ptr<SendKeyModeNotifier> m_sendKey;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    QDir m_out;

    // Passed to both model data sources as their key reader, so a call reads the key from the
    // secure storage instead of holding a copy.
    static QCoro::Task<std::optional<QString>> storedModelKey()
    {
        co_return co_await serviceLocator().get<SecureStorageService>().getGeminiApiKey();
    }

    // Searches the QObject tree, hidden items included, so a result does not prove that the item
    // is shown. Rows of a list are not found this way; itemAt() and visibleItem() reach those.
    // Returns null when nothing has that name.
    QQuickItem* find(const char* name) const { return m_window->findChild<QQuickItem*>(QLatin1String(name)); }

    void click(QQuickItem* item)
    {
        // The centre is mapped from the item to the window: a 40 by 20 item is hit at its own
        // point (20, 10). The item must not be null and must lie inside the window, as nothing is
        // scrolled here.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }

    // Key by key, with the character as the key's text (Arabic included).
    void type(const QString& text)
    {
        for (const QChar ch : text) {
            // For ASCII the upper-case code equals the Qt key: 'a' becomes 65, Key_A, while the
            // event's text stays "a". Other characters have no such key and arrive through their
            // text alone. The loop takes single UTF-16 units, so a character outside the basic
            // plane would be sent as two halves.
            const int code = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key(code), QString(ch), Qt::NoModifier);
        }
    }

    // One exchange: the model calls "echo", then answers, then summarises the answer.
    void script(const QString& echoed, const QStringList& answer, const QString& summary)
    {
        // The order of the queue is the order of the requests: the tool call, the answer after the
        // tool's result, and the summary. The first two are event streams, the third is one plain
        // JSON reply. Call this before the question is sent.
        Json args = Json::object();
        args["message"] = echoed.toStdString();
        m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::functionCallPayload(QStringLiteral("echo"), args)}));
        // One event for each piece, so the answer arrives in parts; joined without separators they
        // must equal the expected answer given to askAndWait().
        QList<Json> pieces;
        for (const QString& piece : answer)
            pieces << FakeGeminiServer::textPayload(piece);
        m_api->fake->enqueue(FakeGeminiReply::events(pieces));
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(summary)));
    }

    // Types the question as a person would and presses Enter; waits for the whole exchange.
    void askAndWait(const QString& question, const QString& expectedAnswer, const QString& echoed)
    {
        // Expects an empty conversation and replies queued by script(). A failed check returns
        // from this helper only; the calling test still goes on to its shot.
        QQuickItem* field = find("messageField");
        QVERIFY(field);
        click(field);
        // Key events go to the item with the focus, so typing has to wait for it.
        QTRY_VERIFY(field->hasActiveFocus());
        type(question);
        // Shows that the keys arrived complete and in order before anything is sent.
        QCOMPARE(field->property("text").toString(), question);
        QTest::keyClick(m_window, Qt::Key_Return);
        // Catches the start of the exchange; the input must already be empty at that moment, not
        // only when the answer is there.
        QTRY_VERIFY(m_chat->isStreaming());
        QCOMPARE(field->property("text").toString(), QString());
        // The count closes the gap between answer and summary: with streaming over and the summary
        // not yet begun, both flags are off but there are only 4 messages. The finished exchange
        // has the question at 0, the tool call at 1, the answer at 3 and the summary at 4.
        QTRY_VERIFY_WITH_TIMEOUT(!m_chat->isStreaming() && !m_chat->isGeneratingSummary() && m_chat->messageCount() == 5, 30000);
        // Lets pending saves finish, so none of them runs on into the next test.
        awaitTask(m_chat->waitForSaves());

        const ChatState& state = m_chat->state();
        QCOMPARE(state.messages[0].content(), question);
        // value(0) gives an empty call when there is none, so the name comparison fails rather
        // than the access going out of range.
        const ToolCallEntity call = state.messages[1].toolCalls().value(0);
        QCOMPARE(call.name(), QStringLiteral("echo"));
        // The server itself puts "Echo: " in front, so "hello" would come back as "Echo: hello".
        // This shows that the result came from the real tool and not from the script.
        QCOMPARE(call.result(), std::optional<QString>(QStringLiteral("Echo: ") + echoed));
        QCOMPARE(state.messages[3].content(), expectedAnswer);
        QCOMPARE(state.messages[4].role(), MessageRole::summary);
        QVERIFY(!state.error);
        // The tool's result went back to the model right after its call.
        const Json continuation = m_api->fake->bodies().at(m_api->fake->bodies().size() - 2);
        // The last body is the summary request, so the one before it carries the tool's result.
        // The search runs over JSON text, where quotes and backslashes are escaped; the echoed
        // text must contain neither.
        QVERIFY(continuation.dump().find("Echo: " + echoed.toStdString()) != std::string::npos);
        // The screen shows the conversation, not the suggestions.
        QTRY_VERIFY(!find("emptyState"));
        QQuickItem* list = find("messageList");
        QVERIFY(list && list->isVisible());
        // The view follows the model with a delay, so the count is polled.
        QTRY_COMPARE(list->property("count").toInt(), 5);
    }

    // Types the question, sends it and waits for its reply to fail; the reply's bubble shows the error.
    void askAndFail(const QString& question, const QString& expectedError)
    {
        // The conversation must be empty and a failing reply queued. Left-over messages could
        // satisfy the wait below at once: a previous failure also has 2 messages and an error.
        QQuickItem* field = find("messageField");
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        type(question);
        QTest::keyClick(m_window, Qt::Key_Return);
        // A failed reply keeps its place as the second message and gets no summary, so the count
        // stays at 2.
        QTRY_VERIFY_WITH_TIMEOUT(!m_chat->isStreaming() && m_chat->messageCount() == 2 && m_chat->hasError(), 30000);
        QCOMPARE(m_chat->state().messages[1].error(), std::optional<QString>(expectedError));
        // The list's delegates hang in the visual tree only.
        QQuickItem* shown = nullptr;
        // The lookup is repeated inside the macro because the bubble's item may be built after the
        // state has changed.
        QTRY_VERIFY((shown = visibleItem(m_window->contentItem(), "errorText")) != nullptr);
        QCOMPARE(shown->property("text").toString(), expectedError);
        // Ties the test to the nesting in the bubble: the text sits two levels below its box. The
        // height check after it rules out a box that exists but is collapsed.
        QVERIFY(shown->parentItem()->parentItem()->objectName() == QLatin1String("errorBox"));
        QVERIFY(shown->parentItem()->parentItem()->height() > 0);
    }


    // Asks the list view for the item of that row. The answer is null while the row has not been
    // built, for instance when it is outside the view, so callers poll.
    static QQuickItem* itemAt(QQuickItem* list, int row)
    {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        return item;
    }

    void shoot(const QString& name)
    {
        // Past the entrance animations and the list's scroll to the end.
        QTest::qWait(1500);
        const QImage image = m_window->grabWindow();
        expectIconsDrawn(m_window, __FILE__, __LINE__);
        expectTextsFollowLayout(m_window, __FILE__, __LINE__);
        const QString path = m_out.filePath(name + QStringLiteral(".png"));
        // The folder is made in initTestCase(); a shot that cannot be written fails the test.
        QVERIFY2(image.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

private Q_SLOTS:
    // Builds from the bottom up: storage and keys, the MCP server, the model API, the chat holder,
    // and finally the QML view, which needs the others in place when it loads.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // The reference server is a script run by node; without it the setup stops here with a
        // hint instead of running into the connection timeout.
        QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // Made before the storage is initialised, and the settings come after the storage.
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        // Both keys stored, as after onboarding.
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("model-key-exchange-4242"));
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("backend-key-exchange-1717"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        awaitTask(serviceLocator().get<SettingsService>().init());

        m_mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                  serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
        // The script's path goes into the JSON text as it is, so it must not contain quotes or
        // backslashes.
        const QString config = QStringLiteral("{\"servers\": {\"everything\": {\"transport\": \"stdio\", \"command\": "
                                              "\"node\", \"args\": [\"%1\", \"stdio\"]}}}")
                                   .arg(everythingServerScript());
        awaitTask(m_mcp->loadConfiguration(config));
        // Starting a node process can be slow, hence the limit of 60 seconds.
        awaitTask(m_mcp->connectToServer(QStringLiteral("everything")), 60000);
        QCOMPARE(m_mcp->connectedServers().size(), size_t(1));
        m_cache = std::make_unique<CacheService>(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
        // A plain pointer that does not own the service; cleanupTestCase() takes it back before
        // the service is destroyed.
        McpResourcePickerModel::setDefaultService(m_mcp.get());

        // The same two keys as in the secure storage above; change them together.
        m_api = std::make_unique<ModelApiFixture>(QStringLiteral("model-key-exchange-4242"),
                                                  QStringLiteral("backend-key-exchange-1717"));
        QVERIFY(m_api->start());
        m_summaries = std::make_unique<SummaryDataSource>(*m_api->http, &storedModelKey, serviceLocator().get<LoggerService>());
        // The repository refers to the cache and the MCP service owned by this test. After this
        // function it lives on through the chat holder's dependencies.
        auto repository = std::make_shared<ChatRepositoryImpl>(
            std::make_unique<GeminiDataSource>(*m_api->http, &storedModelKey, serviceLocator().get<LoggerService>()), *m_cache,
            serviceLocator().get<LoggerService>(), *m_mcp, serviceLocator().get<SettingsService>());
        ChatNotifier::Dependencies dependencies;
        dependencies.repository = repository;
        // Default settings are used, and they must leave summaries on: script() queues a reply for
        // one and askAndWait() waits for it.
        dependencies.readSummarySettings = []() -> QCoro::Task<SummarySettingsEntity> { co_return SummarySettingsEntity{}; };
        // The parameters are taken by value because a coroutine can outlive its caller's
        // arguments. The captured `this` requires m_summaries to live as long as the chat.
        dependencies.generateSummary = [this](QString text, SummarySettingsEntity settings) -> QCoro::Task<QString> {
            co_return co_await m_summaries->generateSummary(std::move(text), std::move(settings));
        };
        // Reading aloud is replaced by empty functions, so no sound is needed and nothing but the
        // model's script decides the course of an exchange.
        dependencies.autoSmartRead = [](QString, QString) -> QCoro::Task<> { co_return; };
        dependencies.stopReadOut = [](const QStringList&) {};
        m_chat = std::make_unique<ChatNotifier>(std::move(dependencies));
        m_sendKey = std::make_unique<SendKeyModeNotifier>(serviceLocator().get<StorageService>());

        m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        // The providers get plain pointers; the unique_ptr members of this test stay the owners.
        m_providers->setChat(m_chat.get());
        m_providers->setSendKeyMode(m_sendKey.get());
        m_engine = new QQmlApplicationEngine(this);
        m_providers->expose(m_engine);
        // Loads a small test window from the source tree instead of the application's root view,
        // so neither router nor shell takes part.
        m_engine->load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/screenshot/ChatExchange.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // An item gets active focus only in an active window; without this the waits for the
        // input's focus would time out.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void exchangeInEnglish()
    {
        QVERIFY(find("emptyState"));
        script(QStringLiteral("hello from the chat screen"),
               {QStringLiteral("The **echo** tool sent back "), QStringLiteral("*Echo: hello from the chat screen*, "),
                QStringLiteral("so the message came through unchanged.")},
               QStringLiteral("The assistant called the echo tool; it returned the message unchanged."));
        askAndWait(QStringLiteral("Please echo \"hello from the chat screen\" with the echo tool"),
                   QStringLiteral("The **echo** tool sent back *Echo: hello from the chat screen*, so the message came "
                                  "through unchanged."),
                   QStringLiteral("hello from the chat screen"));
        shoot(QStringLiteral("chat-exchange-en"));
    }

    // Leaving the chat page and coming back builds the rows again over the same model; a garbage
    // collection in between must not take a message from a row that is drawn.
    void wholeConversationAfterLeavingAndComingBack()
    {
        // Works on the five messages left by exchangeInEnglish() and cannot run without it.
        QCOMPARE(m_chat->messageCount(), 5);
        // QML errors in bindings are only logged; this turns matching messages into failures until
        // the end of this test function.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|Cannot read property")));
        QObject* pages = m_window->findChild<QObject*>(QStringLiteral("pages"));
        QVERIFY(pages);
        // Repeated because a lost object depends on when memory is collected; one round could pass
        // by luck.
        for (int round = 0; round < 20; ++round) {
            QMetaObject::invokeMethod(pages, "leave");
            QTest::qWait(20);
            QMetaObject::invokeMethod(pages, "enter");
            QQuickItem* list = nullptr;
            // The list is looked up anew after each return, as the earlier one may have gone with
            // its page.
            QTRY_VERIFY((list = find("messageList")) && list->property("count").toInt() == 5);
            // Forces the collection while the rows are shown, so a message that the JavaScript
            // engine wrongly owns disappears now and not at some random later moment.
            m_engine->collectGarbage();
            QTest::qWait(20);
            for (int row = 0; row < 5; ++row) {
                const QString where = QStringLiteral("round %1 row %2").arg(round).arg(row);
                QQuickItem* item = nullptr;
                QTRY_VERIFY2((item = itemAt(list, row)) != nullptr, qPrintable(where));
                // A collected message leaves a null object in the row. The height check below also
                // catches a row that kept its object but draws nothing.
                QVERIFY2(item->property("message").value<QObject*>(), qPrintable(where));
                QTRY_VERIFY2(item->height() > 0, qPrintable(where));
            }
        }
        shoot(QStringLiteral("chat-exchange-back-en"));
    }

    void exchangeInArabic()
    {
        // Empties the conversation first, since askAndWait() counts messages from zero. The
        // language then changes in the running window, without loading the view again.
        m_chat->clearConversation();
        awaitTask(m_language->setLanguage(QStringLiteral("ar")));
        QTRY_VERIFY(find("emptyState"));
        script(QStringLiteral("مرحبا من شاشة المحادثة"),
               {QStringLiteral("أعادت أداة **echo** الرسالة: "), QStringLiteral("*Echo: مرحبا من شاشة المحادثة*، "),
                QStringLiteral("أي أنها وصلت دون تغيير.")},
               QStringLiteral("استدعى المساعد أداة echo فأعادت الرسالة كما هي."));
        askAndWait(QStringLiteral("من فضلك استخدم أداة echo لإعادة \"مرحبا من شاشة المحادثة\""),
                   QStringLiteral("أعادت أداة **echo** الرسالة: *Echo: مرحبا من شاشة المحادثة*، أي أنها وصلت دون تغيير."),
                   QStringLiteral("مرحبا من شاشة المحادثة"));
        shoot(QStringLiteral("chat-exchange-ar"));
    }

    // A resource picked from the reference server goes to the model as a link in the question.
    void attachedResourceReachesTheModel()
    {
        m_chat->clearConversation();
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
        QTRY_VERIFY(find("emptyState"));
        QQuickItem* input = find("messageField");
        // Climbs from the text field to the nearest ancestor that declares the property. isValid()
        // tells that the property exists, even while its value is still null; without such an
        // ancestor the loop ends with null.
        while (input && !input->property("resourcePicker").isValid())
            input = input->parentItem();
        QVERIFY(input);
        click(find("attachButton"));
        // The picker is not there until the button is clicked, so its value is polled.
        QTRY_VERIFY(input->property("resourcePicker").value<QObject*>());
        QObject* picker = input->property("resourcePicker").value<QObject*>();
        // A popup is not an item of the window's tree, so its content is reached through the
        // property and searched from there.
        QQuickItem* sheet = picker->property("contentItem").value<QQuickItem*>();
        QVERIFY(sheet);
        QQuickItem* list = sheet->findChild<QQuickItem*>(QStringLiteral("resourceList"));
        QVERIFY(list);
        // The resources are fetched from the server process, which may take longer than the
        // default wait.
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->property("count").toInt() > 0, 20000);
        QQuickItem* card = nullptr;
        // Two conditions: the call itself must succeed, and the row must have been built, as the
        // call also succeeds with a null item.
        QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, card), Q_ARG(int, 0)) && card);
        const QString name = card->property("name").toString();
        const QString uri = card->property("uri").toString();
        QVERIFY(!uri.isEmpty());
        click(card);
        QQuickItem* field = find("messageField");
        const QString expected = QStringLiteral("Analyze this resource:\n\nContext: [%1](%2)").arg(name, uri);
        QTRY_COMPARE(field->property("text").toString(), expected);
        // No tool call this time, so two replies are enough, and the exchange ends with 3
        // messages: question, answer and summary.
        m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("It describes the server."))}));
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("About the server."))));
        // The number of earlier requests is the index of the next one: after 9 bodies, this
        // question's request is at(9). The summary request that follows does not shift it.
        const qsizetype before = m_api->fake->bodies().size();
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_chat->isStreaming() && !m_chat->isGeneratingSummary() && m_chat->messageCount() == 3, 30000);
        awaitTask(m_chat->waitForSaves());
        const Json request = m_api->fake->bodies().at(before);
        const Json& turns = request["contents"];
        // The question is the last turn of the request, so the link must arrive there unchanged,
        // line breaks included.
        QCOMPARE(QString::fromStdString(turns[turns.size() - 1]["parts"][0]["text"].get<std::string>()), expected);
    }

    // A reply that fails shows its bubble with the error box (a rejected key in English, a reply cut
    // off on its way in Arabic).
    void failedReplyInEnglish()
    {
        m_chat->clearConversation();
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
        QTRY_VERIFY(find("emptyState"));
        // The server's own wording is expected in the bubble, so the same text appears here and in
        // the call below.
        m_api->fake->enqueue(FakeGeminiReply::apiError(400, QStringLiteral("API key not valid. Please pass a valid API key.")));
        askAndFail(QStringLiteral("What can you do for me today?"), QStringLiteral("API key not valid. Please pass a valid API key."));
        shoot(QStringLiteral("chat-error-en"));
    }

    void failedReplyInArabic()
    {
        m_chat->clearConversation();
        awaitTask(m_language->setLanguage(QStringLiteral("ar")));
        QTRY_VERIFY(find("emptyState"));
        // The stream is ended by hand after one piece of text, so the reply fails when part of it
        // has already arrived. Text and error belong to the same message, which keeps the count at
        // 2.
        m_api->fake->enqueue(FakeGeminiReply::stream()
                                 .writeEvent(FakeGeminiServer::textPayload(QStringLiteral("يمكنني مساعدتك في ")))
                                 .end());
        // The expected text comes from the repository, so a change of its wording does not break
        // this test.
        askAndFail(QStringLiteral("ماذا يمكنك أن تفعل لي اليوم؟"), ChatRepositoryImpl::cutOffText());
        shoot(QStringLiteral("chat-error-ar"));
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
    }

    void cleanupTestCase()
    {
        // The picker model must not keep a pointer to a service that is destroyed below.
        McpResourcePickerModel::setDefaultService(nullptr);
        if (m_api)
            m_api->verifyClean();
        QVERIFY(!m_api->logs->anyContains(QStringLiteral("model-key-exchange-4242")));
        // The view goes first, because its items still refer to the chat holder and the other
        // objects handed to the providers.
        if (m_engine) {
            delete m_engine;
            m_engine = nullptr;
        }
        // The chat's repository refers to the MCP service, so it is released before that service
        // is disconnected and destroyed.
        m_chat.reset();
        // Disconnecting is asynchronous and is awaited here, while the service still exists to
        // finish it.
        if (m_mcp)
            awaitTask(m_mcp->disconnectAll());
        m_mcp.reset();
    }
};

QTEST_MAIN(TestChatExchange)
#include "test_chat_exchange.moc"
