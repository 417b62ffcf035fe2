// Link Viewer: a small example application for the platform. It declares in
// its resources that it opens http, https and mailto links, so that it shows
// up among the applications a user can choose for those kinds of link. When
// it is launched with links, it says which link it was asked to open, on
// standard output and in an alert, and quits once every alert is closed.
#include <cstdio>

#include <Alert.h>
#include <Application.h>
#include <Invoker.h>
#include <String.h>

namespace {

const char* kSignature = "application/x-vnd.Linkwright-LinkViewer";
const uint32 kAlertClosed = 'alcl';

}	// namespace

class LinkViewer : public BApplication {
public:
	LinkViewer()
		:
		BApplication(kSignature),
		fOpenAlerts(0)
	{
	}

	void ArgvReceived(int32 argc, char** argv) override
	{
		for (int32 index = 1; index < argc; index++)
			ShowLink(argv[index]);
	}

	void ReadyToRun() override
	{
		if (fOpenAlerts == 0)
			ShowAlert("Link Viewer was started without a link to open.");
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kAlertClosed) {
			BApplication::MessageReceived(message);
			return;
		}
		if (--fOpenAlerts == 0)
			PostMessage(B_QUIT_REQUESTED);
	}

private:
	void ShowLink(const char* url)
	{
		printf("Link Viewer: asked to open %s\n", url);
		fflush(stdout);
		BString text("Link Viewer was asked to open:\n\n");
		text << url;
		ShowAlert(text.String());
	}

	void ShowAlert(const char* text)
	{
		fOpenAlerts++;
		BAlert* alert = new BAlert("Link Viewer", text, "OK");
		alert->Go(new BInvoker(new BMessage(kAlertClosed), this));
	}

	int32 fOpenAlerts;
};

int main()
{
	LinkViewer application;
	application.Run();
	return 0;
}
