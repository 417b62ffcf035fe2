// The eight URL types that every start makes sure the type database holds.
// A type that is already installed is left exactly as it is.
#include "URL_App.h"

#include <MimeType.h>

namespace {

struct StandardURLType {
	const char* type;
	const char* longDescription;
};

const StandardURLType kStandardURLTypes[] = {
	{"application/x-vnd.Be.URL.file",
		"The file URL scheme is used to designate files accessible locally on your own computer."},
	{"application/x-vnd.Be.URL.ftp",
		"The File Transfer Protocol. FTP links point to FTP servers."},
	{"application/x-vnd.Be.URL.http",
		"The HyperText Transfer Protocol. HTTP links point to webservers."},
	{"application/x-vnd.Be.URL.https",
		"The Secure HyperText Transfer Protocol. HTTPS links point to secure webpages."},
	{"application/x-vnd.Be.URL.rtsp",
		"The Real-Time Streaming Protocol. RTSP links point to media-streaming servers."},
	{"application/x-vnd.Be.URL.telnet",
		"The Telnet Protocol. Telnet links point to Telnet servers."},
	{"application/x-vnd.Be.URL.mailto",
		"Mailto links make the browser launch an application to send an email to the emailaddress in the link."},
	{"application/x-vnd.Be.URL.beshare",
		"BeShare links point to MUSCLE servers, frequently visited by BeShare chat & filesharing clients."},
};

}	// namespace

// No status is examined: a type that cannot be installed is simply missing
// from the list, and the others are still tried.
void URL_App::InstallTypesIfMissing()
{
	BMimeType mime;
	for (const StandardURLType& standard : kStandardURLTypes) {
		mime.SetTo(standard.type);
		if (mime.IsInstalled())
			continue;
		mime.SetLongDescription(standard.longDescription);
		mime.Install();
	}
}
