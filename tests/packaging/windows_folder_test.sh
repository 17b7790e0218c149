#!/usr/bin/env bash
# The Windows program's folder as its install rules make it (ui/windows/folder.cmake and
# runtime_dlls.cmake), against a stand-in Qt (windows_folder/): the programs, the plugins, the
# German texts and qt.conf, and of the DLLs exactly those the programs and plugins need, through
# one another too, under the names they have in Qt's folder; none that nothing needs, none of
# Windows's own.
# usage: windows_folder_test.sh CMAKE TOOLCHAIN_FILE PROCESSOR SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1 toolchain=$2 processor=$3 source_dir=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
here=$source_dir/tests/packaging/windows_folder
run() {  # what command...: its output only when it fails
  "${@:2}" >"$work/log" 2>&1 || { echo "$1 failed:" >&2; cat "$work/log" >&2; exit 1; }
}
# The window preset's linking: the shared C++ run time, which the folder must then ship.
configure=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS=)

run "the stand-in Qt's configure" "$cmake" "${configure[@]}" -S "$here/qt" -B "$work/qt-build" \
  -DCMAKE_INSTALL_PREFIX="$work/qt"
run "the stand-in Qt's build" "$cmake" --build "$work/qt-build"
run "the stand-in Qt's install" "$cmake" --install "$work/qt-build"
run "the programs' configure" "$cmake" "${configure[@]}" -S "$here/app" -B "$work/build" \
  -DQT="$work/qt" -DRULES="$source_dir/ui/windows/folder.cmake"
run "the programs' build" "$cmake" --build "$work/build"
run "the folder's install" "$cmake" --install "$work/build" --component windows_folder --prefix "$work/folder"

# The compiler's own run time has another name for each processor's exception handling.
case $processor in
  x86_64) gcc_dll=libgcc_s_seh-1.dll ;;
  *) gcc_dll=libgcc_s_dw2-1.dll ;;
esac
sort >"$work/expected" <<LIST
./Qt6Core.dll
./Qt6Gui.dll
./Qt6Text.dll
./Qt6Widgets.dll
./$gcc_dll
./libstdc++-6.dll
./libwinpthread-1.dll
./plugins/platforms/qwindows.dll
./plugins/styles/qwindowsvistastyle.dll
./qt.conf
./translations/qtbase_de.qm
./varirid-render.exe
./varirid.exe
LIST
(cd "$work/folder" && find . -type f | sort) >"$work/actual"
diff -u "$work/expected" "$work/actual" || { echo "the folder holds other files than expected" >&2; exit 1; }
# Each file is the one it is named after.
cmp "$work/qt/bin/Qt6Core.dll" "$work/folder/Qt6Core.dll"
cmp "$work/qt/plugins/platforms/qwindows.dll" "$work/folder/plugins/platforms/qwindows.dll"
cmp "$work/build/varirid.exe" "$work/folder/varirid.exe"
cmp /usr/share/qt6/translations/qtbase_de.qm "$work/folder/translations/qtbase_de.qm"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' | cmp - "$work/folder/qt.conf"
echo "the folder holds the programs, the plugins and the DLLs they need"
