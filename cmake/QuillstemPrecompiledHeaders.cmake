# Precompiled headers: the Qt, QCoro and standard headers nearly every file includes are parsed
# once per kit instead of once per translation unit, which is most of what a build of ours costs.
#
# quillstem_precompile_headers(<target> <Protocol|Kit|Core|Widgets|Test>)
#   The first target of a kit (and of a kind: libraries and executables differ in -fPIC/-fPIE,
#   which a precompiled header must match) compiles the kit's header; every later one reuses it.
#   gcc takes a reused header only where every macro defined for its owner is defined alike, so
#   a kit's later targets must link what its owner links (more is fine) and define nothing the
#   owner defines otherwise. A file must still include what it uses: the same code builds with
#   QUILLSTEM_PRECOMPILED_HEADERS=OFF, which is how a missing include shows up.

option(QUILLSTEM_PRECOMPILED_HEADERS "Precompile the Qt, QCoro and standard headers" ON)

# The widget kit alone: QtWidgets without the rest of the application's libraries.
set(QUILLSTEM_PCH_Kit
    <algorithm> <functional> <memory> <optional> <utility>
    <QColor> <QHBoxLayout> <QLabel> <QList> <QObject> <QPainter> <QPointer> <QPushButton> <QString>
    <QVBoxLayout> <QWidget>)
# The protocol's records and the values they are made from: QtCore alone.
set(QUILLSTEM_PCH_Protocol
    <algorithm> <expected> <functional> <memory> <optional> <utility>
    <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap>
    <QString> <QStringList> <QUuid>)
set(QUILLSTEM_PCH_Core
    <algorithm> <chrono> <expected> <functional> <memory> <optional> <stop_token> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QList> <QMap> <QObject> <QPointer> <QProcess> <QSet> <QString> <QStringList>
    <QTimer> <QUrl> <QUuid> <QCoro/QCoroTask>)
set(QUILLSTEM_PCH_Widgets ${QUILLSTEM_PCH_Core}
    <QApplication> <QColor> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)
# Nothing of Qt Test: its headers read the per-test macros (see QuillstemTesting.cmake).
set(QUILLSTEM_PCH_Test ${QUILLSTEM_PCH_Widgets} <QTemporaryDir>)

function(quillstem_precompile_headers target kit)
    if(NOT QUILLSTEM_PRECOMPILED_HEADERS)
        return()
    endif()
    if(NOT DEFINED QUILLSTEM_PCH_${kit})
        message(FATAL_ERROR "quillstem_precompile_headers: no kit named ${kit}")
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
        set(type LIBRARY)
    endif()
    get_property(owner GLOBAL PROPERTY QUILLSTEM_PCH_OWNER_${kit}_${type})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${QUILLSTEM_PCH_${kit}})
        set_property(GLOBAL PROPERTY QUILLSTEM_PCH_OWNER_${kit}_${type} ${target})
    endif()
endfunction()
