#pragma once

#include <QString>
#include <QtGlobal>

// Every window's widget tests draw its main states as PNG files into one folder for review,
// for example:
//
//     QUILLSTEM_GALLERY=/tmp/quillstem-gallery ctest --preset ci -L widgets
//
// QUILLSTEM_SETTINGS_GALLERY, the widget kit's first name for it, still works.
namespace QuillstemTest {

// The folder named by the environment; empty when none is, and the pictures are only checked.
inline QString galleryFolder()
{
    const QString folder = qEnvironmentVariable("QUILLSTEM_GALLERY");
    return folder.isEmpty() ? qEnvironmentVariable("QUILLSTEM_SETTINGS_GALLERY") : folder;
}

} // namespace QuillstemTest
