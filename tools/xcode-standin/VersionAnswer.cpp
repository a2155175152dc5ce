/*
 * Answers "xcodebuild -version" by climbing from the path the tool was invoked by to the enclosing
 * Xcode application and printing the version and build from its Info.plist.
 */
#include "InfoPlist.h"
#include "Invocation.h"
#include "XcodebuildAnswers.h"

namespace XcodebuildAnswers {

GeneratedAnswer version(const Invocation &invocation)
{
    // .../Xcode.app/Contents/Developer/usr/bin/xcodebuild
    const QString suffix = QStringLiteral("/Contents/Developer/usr/bin/xcodebuild");
    if (!invocation.invokedPath.endsWith(suffix))
        return failure(QStringLiteral("this xcodebuild belongs to no Xcode application"), 70);
    // For example, /A/Xcode.app/Contents/Developer/usr/bin/xcodebuild loses the suffix, leaving
    // /A/Xcode.app, so the property list read is /A/Xcode.app/Contents/Info.plist.
    const QString contents
            = invocation.invokedPath.chopped(suffix.size()) + QStringLiteral("/Contents");
    const auto info = InfoPlist::read(contents + QStringLiteral("/Info.plist"));
    if (!info)
        return failure(info.error(), 70);
    const QString text = QStringLiteral("Xcode %1\nBuild version %2\n")
                                 .arg(info->value(QStringLiteral("CFBundleShortVersionString")),
                                      info->value(QStringLiteral("DTXcodeBuild")));
    return GeneratedAnswer{text.toUtf8(), {}, 0};
}

} // namespace XcodebuildAnswers
