#!/usr/bin/env bash
# Registers the built program as the handler of "zarn-app:" links for this user (a desktop entry in
# ~/.local/share/applications), so that the browser sign-in can hand its callback to ZARN. A link
# that opens while ZARN runs goes to the running window.
set -euo pipefail
app=$1
folder="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$folder"
entry="$folder/zarn-app-links.desktop"
escaped=${app//\\/\\\\}
escaped=${escaped//\"/\\\"}
cat > "$entry.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=ZARN
Comment=Desktop AI assistant
Exec="$escaped" %u
Terminal=false
NoDisplay=true
MimeType=x-scheme-handler/zarn-app;
DESKTOP
mv "$entry.tmp" "$entry"
if command -v xdg-mime >/dev/null; then
  xdg-mime default zarn-app-links.desktop x-scheme-handler/zarn-app 2>/dev/null || true
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$folder" 2>/dev/null || true
fi
