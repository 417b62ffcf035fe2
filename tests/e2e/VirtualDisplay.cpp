// VirtualDisplay: choosing a display number. Another test may pick the
// same number at the same moment; only one server gets the lock file, which
// holds that server's process id, so the connection is made only once the
// lock names this server, and the next number is tried when it gave up.
#include "VirtualDisplay.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace lwtest {

namespace {

const int kFirstNumber = 120;
const int kLastNumber = 160;

}	// namespace

std::string FindOnPath(const char* name)
{
	const char* path = getenv("PATH");
	std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
	for (std::string folder; std::getline(folders, folder, ':');) {
		std::string candidate = folder + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
	}
	return "";
}

std::string VirtualDisplay::FindServer()
{
	return FindOnPath("Xvfb");
}

bool VirtualDisplay::Start(const std::string& serverPath, const std::string& logPath)
{
	for (int number = kFirstNumber; number < kLastNumber; number++) {
		std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
		std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
		if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
			continue;
		fName = ":" + std::to_string(number);
		if (!fServer.Start({serverPath, fName, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
				logPath)) {
			return false;
		}
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (fServer.Running() && std::chrono::steady_clock::now() < deadline) {
			if (atoi(ReadFile(lock).c_str()) == fServer.Id() && fScreen.Open(fName))
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		fServer.Stop();
	}
	fName.clear();
	return false;
}

void VirtualDisplay::Stop()
{
	fScreen.Close();
	fServer.Stop();
}

}	// namespace lwtest
