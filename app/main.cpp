// Linkwright's entry point. It takes no command-line arguments.
#include "URL_App.h"

int main()
{
	new URL_App;
	be_app->Run();
	if (be_app != nullptr)
		delete be_app;
	return 0;
}
