#pragma once

#include <QString>

// The script "/usr/bin/osascript" runs with administrator rights to install or remove the
// managed command launcher, given as one "-e" text followed by "--" and seven arguments: action,
// source path, version 3 file, version 2 file, version 1 file, destination path, replace flag.
// The stand-in toolchain keeps its own copy of this text and accepts exactly that, so a change
// here shows up as a failing launcher test until the stand-in is changed to match.
//
// Every path reaches the shell only through "quoted form of" (single quotes, an embedded quote
// written as quote, backslash, quote, quote). A launcher Quillstem believes is its own is
// replaced only if it still is one when the privileged step looks ("managed"); only a
// replacement the user confirmed removes anything else ("true").
namespace CommandLauncherAdministratorScript {

inline QString installAction()
{
    return QStringLiteral("install");
}
inline QString uninstallAction()
{
    return QStringLiteral("uninstall");
}

// The replace flag: anything at the destination may go.
inline QString replaceAnythingFlag()
{
    return QStringLiteral("true");
}
// Only a launcher of one of the three texts, or the link to the application's own tool.
inline QString replaceManagedFlag()
{
    return QStringLiteral("managed");
}
// Nothing may be in the way, not even a dangling link. Any unknown flag means the same.
inline QString replaceNothingFlag()
{
    return QStringLiteral("false");
}

// The status of the shell command when it refuses to touch what is at the destination.
inline constexpr int refusalStatus = 73;

inline QString invalidDestinationMessage()
{
    return QStringLiteral("Invalid Quillstem command destination");
}
inline QString invalidActionMessage()
{
    return QStringLiteral("Invalid Quillstem command action");
}
// A source or destination holding a line feed: the link check reads its target line by line.
inline QString invalidPathMessage()
{
    return QStringLiteral("Invalid Quillstem command path");
}

inline QString text()
{
    return QStringLiteral(R"(on run argv
	set actionName to item 1 of argv
	set sourcePath to item 2 of argv
	set currentPath to item 3 of argv
	set previousPath to item 4 of argv
	set legacyPath to item 5 of argv
	set destinationPath to item 6 of argv
	set replaceFlag to item 7 of argv
	considering case
		if sourcePath contains linefeed or destinationPath contains linefeed then error "Invalid Quillstem command path"
		if destinationPath is not "/usr/local/bin/quillstem" then error "Invalid Quillstem command destination"
		set quotedSource to quoted form of sourcePath
		set quotedCurrent to quoted form of currentPath
		set quotedPrevious to quoted form of previousPath
		set quotedLegacy to quoted form of legacyPath
		set quotedDestination to quoted form of destinationPath
		if actionName is "install" then
			if replaceFlag is "true" then
				set clearStep to "/bin/rm -f " & quotedDestination & " && "
			else if replaceFlag is "managed" then
				set clearStep to "if [ -e " & quotedDestination & " ] || [ -L " & quotedDestination & " ]; then if /usr/bin/cmp -s " & quotedCurrent & " " & quotedDestination & " || /usr/bin/cmp -s " & quotedPrevious & " " & quotedDestination & " || /usr/bin/cmp -s " & quotedLegacy & " " & quotedDestination & " || /usr/bin/readlink " & quotedDestination & " 2>/dev/null | /usr/bin/grep -Fqx " & quotedSource & "; then /bin/rm -f " & quotedDestination & "; else exit 73; fi; fi && "
			else
				set clearStep to "if [ -e " & quotedDestination & " ] || [ -L " & quotedDestination & " ]; then exit 73; fi; "
			end if
			set shellCommand to "/bin/mkdir -p /usr/local/bin && " & clearStep & "/usr/bin/install -m 755 " & quotedCurrent & " " & quotedDestination
		else if actionName is "uninstall" then
			set shellCommand to "if /usr/bin/cmp -s " & quotedCurrent & " " & quotedDestination & "; then /bin/rm -f " & quotedDestination & "; elif /usr/bin/cmp -s " & quotedPrevious & " " & quotedDestination & "; then /bin/rm -f " & quotedDestination & "; elif /usr/bin/cmp -s " & quotedLegacy & " " & quotedDestination & "; then /bin/rm -f " & quotedDestination & "; elif /usr/bin/readlink " & quotedDestination & " 2>/dev/null | /usr/bin/grep -Fqx " & quotedSource & "; then /bin/rm -f " & quotedDestination & "; else exit 73; fi"
		else
			error "Invalid Quillstem command action"
		end if
	end considering
	do shell script shellCommand with administrator privileges
end run)");
}

} // namespace CommandLauncherAdministratorScript
