/*
 * Builds the fixed table of suggestion tabs and hands out the same list on every call. It holds
 * icon names and localisation keys but no displayed text, so a change of language needs no
 * rebuild. Since chip() derives the prompt key from the label key, a new chip needs both entries
 * in the localisation tables.
 */
#include "chat_suggestions.h"

namespace zarn {

namespace {

// Appends "Prompt" to the label key: "suggestionMyTasks" gets the prompt key
// "suggestionMyTasksPrompt". Renaming a label key therefore renames its prompt key as well.
SuggestionChip chip(const char* icon, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return {QString::fromLatin1(icon), k, k + QStringLiteral("Prompt")};
}

}  // namespace

const QList<SuggestionTab>& chatSuggestionTabs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<SuggestionTab> tabs{
        {QStringLiteral("business"), QStringLiteral("suggestionTabOrganization"),
         {chip("business", "suggestionOrganizationInfo"), chip("stars", "suggestionCompanyValues"),
          chip("people", "suggestionListEmployees"), chip("business_center", "suggestionShowDepartments"),
          chip("groups", "suggestionListTeams")}},
        {QStringLiteral("folder_open"), QStringLiteral("suggestionTabProjects"),
         {chip("folder", "suggestionListProjects"), chip("category", "suggestionProjectTypes"),
          chip("people_alt", "suggestionProjectMembers"), chip("badge", "suggestionProjectRoles"),
          chip("attach_file", "suggestionProjectAttachments"), chip("link", "suggestionExternalProjects")}},
        {QStringLiteral("task_alt"), QStringLiteral("suggestionTabTasks"),
         {chip("assignment", "suggestionMyTasks"), chip("playlist_add_check", "suggestionCreatedByMe"),
          chip("list", "suggestionAllTasks"), chip("comment", "suggestionTaskComments"),
          chip("history", "suggestionTaskActivities"), chip("attachment", "suggestionTaskAttachments")}},
        {QStringLiteral("description"), QStringLiteral("suggestionTabFiles"),
         {chip("folder_open", "suggestionRootFolders"), chip("description", "suggestionFilesInFolder"),
          chip("search", "suggestionSearchFiles")}},
        {QStringLiteral("key"), QStringLiteral("suggestionTabCredentials"),
         {chip("key", "suggestionProjectCredentials"), chip("lock", "suggestionAccessLevels"),
          chip("link", "suggestionGenerateSsoUrl")}},
    };
    return tabs;
}

}  // namespace zarn
