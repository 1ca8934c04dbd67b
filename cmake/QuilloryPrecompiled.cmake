# Precompiled headers: the standard and Qt headers that most sources
# include, parsed once per kind of target instead of once per unity file:
# the areas without widgets and those with widgets. Each is built by a small
# target of its own that links everything its headers need, and the others
# reuse it. A precompiled header is only taken by a compile with the same
# optimisation (glibc's headers test __OPTIMIZE__) and the same definitions
# that its headers test (a target without QT_GUI_LIB cannot take the widget
# one), so the test programs (at -O0, with QtTest's per-folder definitions)
# have none: loading one costs them about as much as it saves.
#
#   quillory_precompiled(target KIND core|widgets)

set(QUILLORY_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional> <stdexcept>
  <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QVariant>
  <qcoro/qcorotask.h>)
set(QUILLORY_PCH_WIDGETS ${QUILLORY_PCH_CORE}
  <QApplication> <QEvent> <QHBoxLayout> <QLabel> <QMouseEvent> <QPainter> <QPainterPath> <QPushButton>
  <QVBoxLayout> <QVariantAnimation> <QWidget>)
function(_quillory_pch_target kind out)
  set(target quillory_pch_${kind})
  if(NOT TARGET ${target})
    set(stub ${CMAKE_BINARY_DIR}/quillory_pch_stub.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// only the precompiled header\n")
    add_library(${target} OBJECT ${stub})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    string(TOUPPER ${kind} upper)
    target_precompile_headers(${target} PRIVATE ${QUILLORY_PCH_${upper}})
    set(libs Qt6::Core QCoro6::Core)
    if(NOT kind STREQUAL "core")
      list(APPEND libs Qt6::Gui Qt6::Widgets)
    endif()
    target_link_libraries(${target} PRIVATE ${libs} quillory_warnings)
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

function(quillory_precompiled target)
  cmake_parse_arguments(arg "" "KIND" "" ${ARGN})
  _quillory_pch_target(${arg_KIND} pch)
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()
