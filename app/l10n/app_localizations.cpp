/*
 * Supplies the interface texts in English, French and Arabic and picks the set that fits a locale
 * name. Each language class returns its own key-to-text hash, built on first use, and the three
 * hashes have the same keys. A locale name is first cut down to a canonical language code; lookup,
 * the support check and resolve share that step, so they agree on what a name means. Lookup throws
 * for a language it has no object for, while resolve falls back to the first supported one, so a
 * caller with an arbitrary system locale should resolve before it loads.
 */
#include "l10n/app_localizations.h"

namespace zarn {

// The three tables. Keep the rows of each key together and in the same order in every table.

const QHash<QString, QString>& AppLocalizationsEn::table() const
{
    // Built on the first call; the language makes that initialization happen once even when
    // threads race for it. Most suggestion entries come in pairs: the plain key is the short label
    // and the same key with "Prompt" is the full request, as in "List Employees" and "List all
    // employees". The suggestionTab keys have a label only. No text holds a placeholder such as
    // %1, so each can be shown as it stands. Shortcuts appear in several entries: Esc and Ctrl+K
    // are in the clear tooltip and again in two tips, so a changed shortcut means editing all of
    // them, in each language.
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("ok"), QStringLiteral("OK")},
        {QStringLiteral("retry"), QStringLiteral("Retry")},
        {QStringLiteral("clear"), QStringLiteral("Clear")},
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("arguments"), QStringLiteral("Arguments")},
        {QStringLiteral("aiSummary"), QStringLiteral("AI Summary")},
        {QStringLiteral("aiThinking"), QStringLiteral("AI is thinking...")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
        // The chat screen and its empty state.
        {QStringLiteral("chatTitle"), QStringLiteral("Chat")},
        {QStringLiteral("keyboardShortcuts"), QStringLiteral("Keyboard shortcuts")},
        {QStringLiteral("clearConversationTooltip"), QStringLiteral("Clear conversation (Esc or Ctrl+K)")},
        {QStringLiteral("testToolCallTooltip"), QStringLiteral("Test Tool Call (Debug)")},
        {QStringLiteral("askMeAnything"), QStringLiteral("Ask me anything...")},
        {QStringLiteral("clearConversationTitle"), QStringLiteral("Clear conversation?")},
        {QStringLiteral("clearConversationMessage"), QStringLiteral("This will delete all messages in this conversation. This action cannot be undone.")},
        {QStringLiteral("enterToSend"), QStringLiteral("Enter to send")},
        {QStringLiteral("enterToSendSubtitle"), QStringLiteral("Shift+Enter for new line")},
        {QStringLiteral("ctrlEnterToSend"), QStringLiteral("Ctrl+Enter to send")},
        {QStringLiteral("ctrlEnterToSendSubtitle"), QStringLiteral("Enter for new line")},
        {QStringLiteral("tips"), QStringLiteral("Tips")},
        {QStringLiteral("tipEscToClear"), QStringLiteral("Esc to clear chat")},
        {QStringLiteral("tipCtrlKToClear"), QStringLiteral("Ctrl+K to clear chat")},
        {QStringLiteral("startConversation"), QStringLiteral("Start a Conversation")},
        {QStringLiteral("startConversationSubtitle"), QStringLiteral("Ask me anything! I have access to 47+ tools for workspace management.")},
        {QStringLiteral("suggestionTabOrganization"), QStringLiteral("Organization")},
        {QStringLiteral("suggestionTabProjects"), QStringLiteral("Projects")},
        {QStringLiteral("suggestionTabTasks"), QStringLiteral("Tasks")},
        {QStringLiteral("suggestionTabFiles"), QStringLiteral("Files")},
        {QStringLiteral("suggestionTabCredentials"), QStringLiteral("Credentials")},
        {QStringLiteral("suggestionOrganizationInfo"), QStringLiteral("Organization Info")},
        {QStringLiteral("suggestionOrganizationInfoPrompt"), QStringLiteral("Show organization information")},
        {QStringLiteral("suggestionCompanyValues"), QStringLiteral("Company Values")},
        {QStringLiteral("suggestionCompanyValuesPrompt"), QStringLiteral("What are our company values?")},
        {QStringLiteral("suggestionListEmployees"), QStringLiteral("List Employees")},
        {QStringLiteral("suggestionListEmployeesPrompt"), QStringLiteral("List all employees")},
        {QStringLiteral("suggestionShowDepartments"), QStringLiteral("Show Departments")},
        {QStringLiteral("suggestionShowDepartmentsPrompt"), QStringLiteral("Show all departments")},
        {QStringLiteral("suggestionListTeams"), QStringLiteral("List Teams")},
        {QStringLiteral("suggestionListTeamsPrompt"), QStringLiteral("List all teams")},
        {QStringLiteral("suggestionListProjects"), QStringLiteral("List Projects")},
        {QStringLiteral("suggestionListProjectsPrompt"), QStringLiteral("List all projects")},
        {QStringLiteral("suggestionProjectTypes"), QStringLiteral("Project Types")},
        {QStringLiteral("suggestionProjectTypesPrompt"), QStringLiteral("Show all project types")},
        {QStringLiteral("suggestionProjectMembers"), QStringLiteral("Project Members")},
        {QStringLiteral("suggestionProjectMembersPrompt"), QStringLiteral("Show project members")},
        {QStringLiteral("suggestionProjectRoles"), QStringLiteral("Project Roles")},
        {QStringLiteral("suggestionProjectRolesPrompt"), QStringLiteral("List project roles")},
        {QStringLiteral("suggestionProjectAttachments"), QStringLiteral("Project Attachments")},
        {QStringLiteral("suggestionProjectAttachmentsPrompt"), QStringLiteral("Show project attachments")},
        {QStringLiteral("suggestionExternalProjects"), QStringLiteral("External Projects")},
        {QStringLiteral("suggestionExternalProjectsPrompt"), QStringLiteral("Show Quorva projects")},
        {QStringLiteral("suggestionMyTasks"), QStringLiteral("My Tasks")},
        {QStringLiteral("suggestionMyTasksPrompt"), QStringLiteral("Show my assigned tasks")},
        {QStringLiteral("suggestionCreatedByMe"), QStringLiteral("Created by Me")},
        {QStringLiteral("suggestionCreatedByMePrompt"), QStringLiteral("Show tasks I created")},
        {QStringLiteral("suggestionAllTasks"), QStringLiteral("All Tasks")},
        {QStringLiteral("suggestionAllTasksPrompt"), QStringLiteral("List all tasks")},
        {QStringLiteral("suggestionTaskComments"), QStringLiteral("Task Comments")},
        {QStringLiteral("suggestionTaskCommentsPrompt"), QStringLiteral("Show task comments")},
        {QStringLiteral("suggestionTaskActivities"), QStringLiteral("Task Activities")},
        {QStringLiteral("suggestionTaskActivitiesPrompt"), QStringLiteral("Show task activity log")},
        {QStringLiteral("suggestionTaskAttachments"), QStringLiteral("Task Attachments")},
        {QStringLiteral("suggestionTaskAttachmentsPrompt"), QStringLiteral("List task attachments")},
        {QStringLiteral("suggestionRootFolders"), QStringLiteral("Root Folders")},
        {QStringLiteral("suggestionRootFoldersPrompt"), QStringLiteral("List root folders")},
        {QStringLiteral("suggestionFilesInFolder"), QStringLiteral("Files in Folder")},
        {QStringLiteral("suggestionFilesInFolderPrompt"), QStringLiteral("Show files in folders")},
        {QStringLiteral("suggestionSearchFiles"), QStringLiteral("Search Files")},
        {QStringLiteral("suggestionSearchFilesPrompt"), QStringLiteral("Search for files")},
        {QStringLiteral("suggestionProjectCredentials"), QStringLiteral("Project Credentials")},
        {QStringLiteral("suggestionProjectCredentialsPrompt"), QStringLiteral("Show project credentials")},
        {QStringLiteral("suggestionAccessLevels"), QStringLiteral("Access Levels")},
        {QStringLiteral("suggestionAccessLevelsPrompt"), QStringLiteral("Explain credential access levels")},
        {QStringLiteral("suggestionGenerateSsoUrl"), QStringLiteral("Generate SSO URL")},
        {QStringLiteral("suggestionGenerateSsoUrlPrompt"), QStringLiteral("How to generate SSO URL?")},
    };
    // A reference to the static hash, so no copy is made and it stays valid until the program's
    // static objects are destroyed. Being const and unchanged after construction, it can be read
    // from several threads.
    return texts;
}

// Works like the English table, with a static of its own, so asking for French does not build the
// other tables. The compiler doesn't compare the keys: one misspelled here would compile and
// simply not be found.
const QHash<QString, QString>& AppLocalizationsFr::table() const
{
    // The accented letters sit directly in the literals, so the compiler must read this source as
    // UTF-8. Key names are translated too: Esc is "Échap", Shift is "Maj" and Enter is "Entrée",
    // while Ctrl and K stay. Two keys may share one text, as suggestionSearchFiles and its prompt
    // do here, so a text can't be traced back to its key. Texts can be much longer than the
    // English ones ("Retry" has 5 letters, "Réessayer" 9), which matters for controls sized around
    // English.
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("Annuler")},
        {QStringLiteral("ok"), QStringLiteral("OK")},
        {QStringLiteral("retry"), QStringLiteral("Réessayer")},
        {QStringLiteral("clear"), QStringLiteral("Effacer")},
        {QStringLiteral("settings"), QStringLiteral("Paramètres")},
        {QStringLiteral("arguments"), QStringLiteral("Arguments")},
        {QStringLiteral("aiSummary"), QStringLiteral("Résumé IA")},
        {QStringLiteral("aiThinking"), QStringLiteral("L'IA réfléchit...")},
        {QStringLiteral("stop"), QStringLiteral("Arrêter")},
        // The chat screen and its empty state.
        {QStringLiteral("chatTitle"), QStringLiteral("Discussion")},
        {QStringLiteral("keyboardShortcuts"), QStringLiteral("Raccourcis clavier")},
        {QStringLiteral("clearConversationTooltip"), QStringLiteral("Effacer la conversation (Échap ou Ctrl+K)")},
        {QStringLiteral("testToolCallTooltip"), QStringLiteral("Tester l'appel d'outil (Débogage)")},
        {QStringLiteral("askMeAnything"), QStringLiteral("Demandez-moi n'importe quoi...")},
        {QStringLiteral("clearConversationTitle"), QStringLiteral("Effacer la conversation?")},
        {QStringLiteral("clearConversationMessage"), QStringLiteral("Cela supprimera tous les messages de cette conversation. Cette action ne peut pas être annulée.")},
        {QStringLiteral("enterToSend"), QStringLiteral("Entrée pour envoyer")},
        {QStringLiteral("enterToSendSubtitle"), QStringLiteral("Maj+Entrée pour nouvelle ligne")},
        {QStringLiteral("ctrlEnterToSend"), QStringLiteral("Ctrl+Entrée pour envoyer")},
        {QStringLiteral("ctrlEnterToSendSubtitle"), QStringLiteral("Entrée pour nouvelle ligne")},
        {QStringLiteral("tips"), QStringLiteral("Astuces")},
        {QStringLiteral("tipEscToClear"), QStringLiteral("Échap pour effacer la discussion")},
        {QStringLiteral("tipCtrlKToClear"), QStringLiteral("Ctrl+K pour effacer la discussion")},
        {QStringLiteral("startConversation"), QStringLiteral("Commencer une conversation")},
        {QStringLiteral("startConversationSubtitle"), QStringLiteral("Demandez-moi n'importe quoi ! J'ai accès à plus de 47 outils pour la gestion de l'espace de travail.")},
        {QStringLiteral("suggestionTabOrganization"), QStringLiteral("Organisation")},
        {QStringLiteral("suggestionTabProjects"), QStringLiteral("Projets")},
        {QStringLiteral("suggestionTabTasks"), QStringLiteral("Tâches")},
        {QStringLiteral("suggestionTabFiles"), QStringLiteral("Fichiers")},
        {QStringLiteral("suggestionTabCredentials"), QStringLiteral("Identifiants")},
        {QStringLiteral("suggestionOrganizationInfo"), QStringLiteral("Infos sur l'organisation")},
        {QStringLiteral("suggestionOrganizationInfoPrompt"), QStringLiteral("Afficher les informations de l'organisation")},
        {QStringLiteral("suggestionCompanyValues"), QStringLiteral("Valeurs de l'entreprise")},
        {QStringLiteral("suggestionCompanyValuesPrompt"), QStringLiteral("Quelles sont les valeurs de notre entreprise ?")},
        {QStringLiteral("suggestionListEmployees"), QStringLiteral("Liste des employés")},
        {QStringLiteral("suggestionListEmployeesPrompt"), QStringLiteral("Lister tous les employés")},
        {QStringLiteral("suggestionShowDepartments"), QStringLiteral("Afficher les départements")},
        {QStringLiteral("suggestionShowDepartmentsPrompt"), QStringLiteral("Afficher tous les départements")},
        {QStringLiteral("suggestionListTeams"), QStringLiteral("Liste des équipes")},
        {QStringLiteral("suggestionListTeamsPrompt"), QStringLiteral("Lister toutes les équipes")},
        {QStringLiteral("suggestionListProjects"), QStringLiteral("Liste des projets")},
        {QStringLiteral("suggestionListProjectsPrompt"), QStringLiteral("Lister tous les projets")},
        {QStringLiteral("suggestionProjectTypes"), QStringLiteral("Types de projets")},
        {QStringLiteral("suggestionProjectTypesPrompt"), QStringLiteral("Afficher tous les types de projets")},
        {QStringLiteral("suggestionProjectMembers"), QStringLiteral("Membres du projet")},
        {QStringLiteral("suggestionProjectMembersPrompt"), QStringLiteral("Afficher les membres du projet")},
        {QStringLiteral("suggestionProjectRoles"), QStringLiteral("Rôles du projet")},
        {QStringLiteral("suggestionProjectRolesPrompt"), QStringLiteral("Lister les rôles du projet")},
        {QStringLiteral("suggestionProjectAttachments"), QStringLiteral("Pièces jointes du projet")},
        {QStringLiteral("suggestionProjectAttachmentsPrompt"), QStringLiteral("Afficher les pièces jointes du projet")},
        {QStringLiteral("suggestionExternalProjects"), QStringLiteral("Projets externes")},
        {QStringLiteral("suggestionExternalProjectsPrompt"), QStringLiteral("Afficher les projets Quorva")},
        {QStringLiteral("suggestionMyTasks"), QStringLiteral("Mes tâches")},
        {QStringLiteral("suggestionMyTasksPrompt"), QStringLiteral("Afficher mes tâches assignées")},
        {QStringLiteral("suggestionCreatedByMe"), QStringLiteral("Créé par moi")},
        {QStringLiteral("suggestionCreatedByMePrompt"), QStringLiteral("Afficher les tâches que j'ai créées")},
        {QStringLiteral("suggestionAllTasks"), QStringLiteral("Toutes les tâches")},
        {QStringLiteral("suggestionAllTasksPrompt"), QStringLiteral("Lister toutes les tâches")},
        {QStringLiteral("suggestionTaskComments"), QStringLiteral("Commentaires de tâche")},
        {QStringLiteral("suggestionTaskCommentsPrompt"), QStringLiteral("Afficher les commentaires de tâche")},
        {QStringLiteral("suggestionTaskActivities"), QStringLiteral("Activités de tâche")},
        {QStringLiteral("suggestionTaskActivitiesPrompt"), QStringLiteral("Afficher le journal d'activité de la tâche")},
        {QStringLiteral("suggestionTaskAttachments"), QStringLiteral("Pièces jointes de tâche")},
        {QStringLiteral("suggestionTaskAttachmentsPrompt"), QStringLiteral("Lister les pièces jointes de la tâche")},
        {QStringLiteral("suggestionRootFolders"), QStringLiteral("Dossiers racine")},
        {QStringLiteral("suggestionRootFoldersPrompt"), QStringLiteral("Lister les dossiers racine")},
        {QStringLiteral("suggestionFilesInFolder"), QStringLiteral("Fichiers dans le dossier")},
        {QStringLiteral("suggestionFilesInFolderPrompt"), QStringLiteral("Afficher les fichiers dans les dossiers")},
        {QStringLiteral("suggestionSearchFiles"), QStringLiteral("Rechercher des fichiers")},
        {QStringLiteral("suggestionSearchFilesPrompt"), QStringLiteral("Rechercher des fichiers")},
        {QStringLiteral("suggestionProjectCredentials"), QStringLiteral("Identifiants du projet")},
        {QStringLiteral("suggestionProjectCredentialsPrompt"), QStringLiteral("Afficher les identifiants du projet")},
        {QStringLiteral("suggestionAccessLevels"), QStringLiteral("Niveaux d'accès")},
        {QStringLiteral("suggestionAccessLevelsPrompt"), QStringLiteral("Expliquer les niveaux d'accès aux identifiants")},
        {QStringLiteral("suggestionGenerateSsoUrl"), QStringLiteral("Générer l'URL SSO")},
        {QStringLiteral("suggestionGenerateSsoUrlPrompt"), QStringLiteral("Comment générer une URL SSO ?")},
    };
    // The same lifetime as the English table: one hash, shared by every caller, not to be copied
    // or freed.
    return texts;
}

// Again a separate static behind the same interface, so callers holding an AppLocalizations need
// not know which language they have. A key added to one of the other tables needs its row here as
// well, in the same position.
const QHash<QString, QString>& AppLocalizationsAr::table() const
{
    // The strings are stored in reading order; showing them from right to left is the job of the
    // text layout, not of this table. Key names such as Enter, Shift+Enter, Esc and Ctrl+K stay in
    // Latin letters, unlike in French, so these lines mix both directions. Punctuation belongs to
    // the translation, for example the Arabic question mark in clearConversationTitle, so code
    // that shows a text should not add its own. The tool count in startConversationSubtitle is
    // written out in all three tables and has to be changed in each.
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("إلغاء")},
        {QStringLiteral("ok"), QStringLiteral("موافق")},
        {QStringLiteral("retry"), QStringLiteral("إعادة المحاولة")},
        {QStringLiteral("clear"), QStringLiteral("مسح")},
        {QStringLiteral("settings"), QStringLiteral("الإعدادات")},
        {QStringLiteral("arguments"), QStringLiteral("المعاملات")},
        {QStringLiteral("aiSummary"), QStringLiteral("ملخص الذكاء الاصطناعي")},
        {QStringLiteral("aiThinking"), QStringLiteral("الذكاء الاصطناعي يفكر...")},
        {QStringLiteral("stop"), QStringLiteral("إيقاف")},
        // The chat screen and its empty state.
        {QStringLiteral("chatTitle"), QStringLiteral("المحادثة")},
        {QStringLiteral("keyboardShortcuts"), QStringLiteral("اختصارات لوحة المفاتيح")},
        {QStringLiteral("clearConversationTooltip"), QStringLiteral("مسح المحادثة (Esc أو Ctrl+K)")},
        {QStringLiteral("testToolCallTooltip"), QStringLiteral("اختبار استدعاء الأداة (تصحيح)")},
        {QStringLiteral("askMeAnything"), QStringLiteral("اسألني أي شيء...")},
        {QStringLiteral("clearConversationTitle"), QStringLiteral("مسح المحادثة؟")},
        {QStringLiteral("clearConversationMessage"), QStringLiteral("سيتم حذف جميع الرسائل في هذه المحادثة. لا يمكن التراجع عن هذا الإجراء.")},
        {QStringLiteral("enterToSend"), QStringLiteral("Enter للإرسال")},
        {QStringLiteral("enterToSendSubtitle"), QStringLiteral("Shift+Enter لسطر جديد")},
        {QStringLiteral("ctrlEnterToSend"), QStringLiteral("Ctrl+Enter للإرسال")},
        {QStringLiteral("ctrlEnterToSendSubtitle"), QStringLiteral("Enter لسطر جديد")},
        {QStringLiteral("tips"), QStringLiteral("نصائح")},
        {QStringLiteral("tipEscToClear"), QStringLiteral("Esc لمسح المحادثة")},
        {QStringLiteral("tipCtrlKToClear"), QStringLiteral("Ctrl+K لمسح المحادثة")},
        {QStringLiteral("startConversation"), QStringLiteral("ابدأ محادثة")},
        {QStringLiteral("startConversationSubtitle"), QStringLiteral("اسألني أي شيء! لدي إمكانية الوصول إلى أكثر من 47 أداة لإدارة مساحة العمل.")},
        {QStringLiteral("suggestionTabOrganization"), QStringLiteral("المؤسسة")},
        {QStringLiteral("suggestionTabProjects"), QStringLiteral("المشاريع")},
        {QStringLiteral("suggestionTabTasks"), QStringLiteral("المهام")},
        {QStringLiteral("suggestionTabFiles"), QStringLiteral("الملفات")},
        {QStringLiteral("suggestionTabCredentials"), QStringLiteral("بيانات الاعتماد")},
        {QStringLiteral("suggestionOrganizationInfo"), QStringLiteral("معلومات المؤسسة")},
        {QStringLiteral("suggestionOrganizationInfoPrompt"), QStringLiteral("عرض معلومات المؤسسة")},
        {QStringLiteral("suggestionCompanyValues"), QStringLiteral("قيم الشركة")},
        {QStringLiteral("suggestionCompanyValuesPrompt"), QStringLiteral("ما هي قيم شركتنا؟")},
        {QStringLiteral("suggestionListEmployees"), QStringLiteral("قائمة الموظفين")},
        {QStringLiteral("suggestionListEmployeesPrompt"), QStringLiteral("عرض جميع الموظفين")},
        {QStringLiteral("suggestionShowDepartments"), QStringLiteral("عرض الأقسام")},
        {QStringLiteral("suggestionShowDepartmentsPrompt"), QStringLiteral("عرض جميع الأقسام")},
        {QStringLiteral("suggestionListTeams"), QStringLiteral("قائمة الفرق")},
        {QStringLiteral("suggestionListTeamsPrompt"), QStringLiteral("عرض جميع الفرق")},
        {QStringLiteral("suggestionListProjects"), QStringLiteral("قائمة المشاريع")},
        {QStringLiteral("suggestionListProjectsPrompt"), QStringLiteral("عرض جميع المشاريع")},
        {QStringLiteral("suggestionProjectTypes"), QStringLiteral("أنواع المشاريع")},
        {QStringLiteral("suggestionProjectTypesPrompt"), QStringLiteral("عرض جميع أنواع المشاريع")},
        {QStringLiteral("suggestionProjectMembers"), QStringLiteral("أعضاء المشروع")},
        {QStringLiteral("suggestionProjectMembersPrompt"), QStringLiteral("عرض أعضاء المشروع")},
        {QStringLiteral("suggestionProjectRoles"), QStringLiteral("أدوار المشروع")},
        {QStringLiteral("suggestionProjectRolesPrompt"), QStringLiteral("عرض أدوار المشروع")},
        {QStringLiteral("suggestionProjectAttachments"), QStringLiteral("مرفقات المشروع")},
        {QStringLiteral("suggestionProjectAttachmentsPrompt"), QStringLiteral("عرض مرفقات المشروع")},
        {QStringLiteral("suggestionExternalProjects"), QStringLiteral("مشاريع خارجية")},
        {QStringLiteral("suggestionExternalProjectsPrompt"), QStringLiteral("عرض مشاريع Quorva")},
        {QStringLiteral("suggestionMyTasks"), QStringLiteral("مهامي")},
        {QStringLiteral("suggestionMyTasksPrompt"), QStringLiteral("عرض المهام المعينة لي")},
        {QStringLiteral("suggestionCreatedByMe"), QStringLiteral("أنشأتها أنا")},
        {QStringLiteral("suggestionCreatedByMePrompt"), QStringLiteral("عرض المهام التي أنشأتها")},
        {QStringLiteral("suggestionAllTasks"), QStringLiteral("جميع المهام")},
        {QStringLiteral("suggestionAllTasksPrompt"), QStringLiteral("عرض جميع المهام")},
        {QStringLiteral("suggestionTaskComments"), QStringLiteral("تعليقات المهمة")},
        {QStringLiteral("suggestionTaskCommentsPrompt"), QStringLiteral("عرض تعليقات المهمة")},
        {QStringLiteral("suggestionTaskActivities"), QStringLiteral("أنشطة المهمة")},
        {QStringLiteral("suggestionTaskActivitiesPrompt"), QStringLiteral("عرض سجل أنشطة المهمة")},
        {QStringLiteral("suggestionTaskAttachments"), QStringLiteral("مرفقات المهمة")},
        {QStringLiteral("suggestionTaskAttachmentsPrompt"), QStringLiteral("عرض مرفقات المهمة")},
        {QStringLiteral("suggestionRootFolders"), QStringLiteral("المجلدات الجذرية")},
        {QStringLiteral("suggestionRootFoldersPrompt"), QStringLiteral("عرض المجلدات الجذرية")},
        {QStringLiteral("suggestionFilesInFolder"), QStringLiteral("الملفات في المجلد")},
        {QStringLiteral("suggestionFilesInFolderPrompt"), QStringLiteral("عرض الملفات في المجلدات")},
        {QStringLiteral("suggestionSearchFiles"), QStringLiteral("بحث عن ملفات")},
        {QStringLiteral("suggestionSearchFilesPrompt"), QStringLiteral("البحث عن الملفات")},
        {QStringLiteral("suggestionProjectCredentials"), QStringLiteral("بيانات اعتماد المشروع")},
        {QStringLiteral("suggestionProjectCredentialsPrompt"), QStringLiteral("عرض بيانات اعتماد المشروع")},
        {QStringLiteral("suggestionAccessLevels"), QStringLiteral("مستويات الوصول")},
        {QStringLiteral("suggestionAccessLevelsPrompt"), QStringLiteral("شرح مستويات الوصول لبيانات الاعتماد")},
        {QStringLiteral("suggestionGenerateSsoUrl"), QStringLiteral("إنشاء رابط SSO")},
        {QStringLiteral("suggestionGenerateSsoUrlPrompt"), QStringLiteral("كيفية إنشاء رابط SSO؟")},
    };
    // Callers get the shared hash itself, as with the other two languages.
    return texts;
}

// Reduces a locale name to the lower-case language code that the rest of this code compares with.
// Region, script and anything else after the first separator are dropped, so "fr_CA", "fr-BE" and
// "FR" all give "fr" and share one set of texts. It doesn't check that the language exists: an
// unknown name comes back as its lower-case first part, and an empty name comes back empty.
// Deciding what to do with those is left to the callers.
QString canonicalLanguageCode(const QString& localeName)
{
    // Cuts at the first underscore, then at the first hyphen, so both "ar_EG" and "ar-EG" work.
    // With "zh-Hant_TW" the first cut leaves "zh-Hant" and the second "zh". A name without
    // separators passes both cuts whole. An encoding suffix goes only when a separator comes
    // before it: "fr_FR.UTF-8" gives "fr", but "fr.UTF-8" gives "fr.utf". Lower-casing has to
    // happen before the map lookup below, because the hash compares exactly and its keys are lower
    // case.
    QString code = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    // Deprecated language subtags and their preferred values (IANA language subtag registry).
    static const QHash<QString, QString> preferred{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")}, {QStringLiteral("aue"), QStringLiteral("ktz")},
        {QStringLiteral("ayx"), QStringLiteral("nun")}, {QStringLiteral("bjd"), QStringLiteral("drl")},
        {QStringLiteral("ccq"), QStringLiteral("rki")}, {QStringLiteral("cjr"), QStringLiteral("mom")},
        {QStringLiteral("cka"), QStringLiteral("cmr")}, {QStringLiteral("cmk"), QStringLiteral("xch")},
        {QStringLiteral("drh"), QStringLiteral("khk")}, {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("gav"), QStringLiteral("dev")}, {QStringLiteral("hrr"), QStringLiteral("jal")},
        {QStringLiteral("ibi"), QStringLiteral("opa")}, {QStringLiteral("kgh"), QStringLiteral("kml")},
        {QStringLiteral("lcq"), QStringLiteral("ppr")}, {QStringLiteral("mst"), QStringLiteral("mry")},
        {QStringLiteral("myt"), QStringLiteral("mry")}, {QStringLiteral("sca"), QStringLiteral("hle")},
        {QStringLiteral("tie"), QStringLiteral("ras")}, {QStringLiteral("tkk"), QStringLiteral("twm")},
        {QStringLiteral("tlw"), QStringLiteral("weo")}, {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("ybd"), QStringLiteral("rki")}, {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    // The second argument is the default, so a code that is not in the map comes back unchanged:
    // "iw" becomes "he", "fr" stays "fr". One lookup is enough because no replacement is itself a
    // key of the map. For the same reason, running the whole function on its own result changes
    // nothing, and a resolved code can be passed to load again. Keep this true when adding rows: a
    // chain of two entries would stop halfway.
    return preferred.value(code, code);
}

// Returns the one shared object for the language, so two calls with "fr" and "fr_CA" give the same
// reference; the caller doesn't own it. A new language needs a static object and a branch here as
// well as an entry in supportedLocales(). If only the list were extended, isSupported would say
// yes and this function would still throw.
AppLocalizations& lookupAppLocalizations(const QString& localeName)
{
    // All three objects are created the first time control gets here, even if the name then turns
    // out to be unsupported. The large hashes are not part of that step: each is a static inside
    // its table() and waits for that method's first call.
    static AppLocalizationsEn en;
    static AppLocalizationsFr fr;
    static AppLocalizationsAr ar;
    // The branches below test this code and not the raw name, so regional variants need no
    // branches of their own. A language with a deprecated code must be tested by its new one:
    // Hebrew would have to be compared with "he", since "iw" no longer exists at this point.
    const QString code = canonicalLanguageCode(localeName);
    // The codes exclude each other, so the order of the three tests has no effect on the result.
    if (code == QLatin1String("ar"))
        return ar;
    if (code == QLatin1String("en"))
        return en;
    if (code == QLatin1String("fr"))
        return fr;
    // Reached for any other language and also for an empty name. The message carries the name as
    // the caller gave it, not the shortened code, so "de_DE" is reported in full and can be
    // matched with the setting it came from. toStdString encodes the text as UTF-8. There is no
    // default language at this level; falling back is the work of resolve.
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an issue "
                       "with the localizations generation tool. Please report it together with the localization "
                       "generator's configuration that was used.")
            .arg(localeName)
            .toStdString());
}

// Answers without throwing, so it can guard a call to load. It goes by language alone: "ar_EG" is
// supported as soon as "ar" is in the list.
bool AppLocalizationsDelegate::isSupported(const QString& localeName)
{
    // The comparison is exact, so the entries of supportedLocales() have to be canonical codes in
    // lower case. An entry such as "fr_CA" or "iw" could not match, because the name on the other
    // side has already become "fr" or "he".
    return supportedLocales().contains(canonicalLanguageCode(localeName));
}

// Passes the raw name on, which keeps the caller's spelling in the error text. An unsupported
// language throws UnsupportedLocaleError from here, so call isSupported or resolve first when the
// name comes from outside.
AppLocalizations& AppLocalizationsDelegate::load(const QString& localeName) { return lookupAppLocalizations(localeName); }

// Turns any locale name into a code from the supported list, as a string only; no texts are
// loaded. "fr_CA" gives "fr", while "de_DE" and an empty name both give the first entry of the
// list. Unlike lookupAppLocalizations it has no error path for an unsupported language.
QString AppLocalizationsDelegate::resolve(const QString& code)
{
    // Shortened first, so a regional name keeps its language instead of falling through to the
    // default.
    const QString language = canonicalLanguageCode(code);
    // The position in supportedLocales() matters: its first entry is the fallback language, so
    // reordering the list changes what users of unsupported languages see. The list must not be
    // empty, because constFirst needs an element to return. The match returns the canonical code
    // and not the input, so a stored result is already in the form that the other functions
    // compare with.
    return supportedLocales().contains(language) ? language : supportedLocales().constFirst();
}

}  // namespace zarn
