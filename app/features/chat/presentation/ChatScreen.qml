import QtQuick
import Zarn

// The chat page ("/chat"), inside the shell.
PlaceholderScreen {
    title: "Chat"
}
