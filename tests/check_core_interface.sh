#!/usr/bin/env bash
# The run-time layer and the core are on Qt Core alone, and so is what they offer: no class of
# Qt Gui or Qt Widgets is named there, not even declared ahead (which builds, and hands widgets
# through the layer). The layer probes, which exist to include a widget, are left out. Prints
# each line that names one, and fails if there is one.
set -euo pipefail
cd "${1:?source folder}"
found=$(grep -rnE '\bQ(Widget|Dialog|MessageBox|Application|GuiApplication|Window|Pixmap|Image)\b' \
    --include='*.cpp' --include='*.h' --exclude-dir=probe runtime core || true)
if [[ -n $found ]]; then
    echo "Qt Gui or Widgets named in runtime/ or core/:"
    echo "$found"
    exit 1
fi
echo "runtime/ and core/ name Qt Core alone"
